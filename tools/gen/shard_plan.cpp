/*
 * Assigns code files to shards in two passes: files with a ROM offset go where it puts them, then
 * the rest fill up the lightest shards, so the second pass needs the first one's totals.
 */
#include "shard_plan.h"

#include <algorithm>

namespace gbavantro::gen {

ShardPlan plan_shards(const std::vector<CodeFileLoad>& files, const ShardLayout& layout) {
  ShardPlan plan;
  plan.members.resize(layout.shards);
  plan.text_bytes.resize(layout.shards, 0);
  plan.guest_bytes.resize(layout.shards, 0);
  std::vector<const CodeFileLoad*> floating;
  for (const CodeFileLoad& f : files) {
    if (!f.rom_offset) {
      floating.push_back(&f);
      continue;
    }
    // With 32 KiB units and 8 shards, offset 0x48000 is unit 9 and lands in shard 1. Neither
    // number may be zero.
    const std::size_t shard = (*f.rom_offset / layout.unit_bytes) % layout.shards;
    plan.members[shard].push_back(f.stem);
    plan.text_bytes[shard] += f.text_bytes;
    plan.guest_bytes[shard] += f.guest_bytes;
  }
  std::sort(floating.begin(), floating.end(), [](const CodeFileLoad* a, const CodeFileLoad* b) {
    return a->text_bytes != b->text_bytes ? a->text_bytes > b->text_bytes : a->stem < b->stem;
  });
  for (const CodeFileLoad* f : floating) {
    // Weighed by generated text, not guest bytes; among equals the lowest shard wins.
    const auto lightest = static_cast<std::size_t>(
        std::min_element(plan.text_bytes.begin(), plan.text_bytes.end()) - plan.text_bytes.begin());
    plan.members[lightest].push_back(f->stem);
    plan.text_bytes[lightest] += f->text_bytes;
    plan.guest_bytes[lightest] += f->guest_bytes;
  }
  for (auto& m : plan.members) std::sort(m.begin(), m.end());
  return plan;
}

}  // namespace gbavantro::gen

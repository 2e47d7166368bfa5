// Mutation fuzz of state containers: damaged framing, lengths, tags, counts and payload bytes.
// Every case must either load, after which the machine saves a state that loads again, or be
// refused with a "snapshot: " or "mod state: " reason and the machine left byte for byte as it
// was. Runs clean under AddressSanitizer and UndefinedBehaviorSanitizer.
// GBAVANTRO_SNAPSHOT_FUZZ_CASES (a plain integer) changes the total number of cases.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "debug/snapshot/mod_state.h"
#include "debug/snapshot/mod_state_slot.h"
#include "debug/snapshot/snapshot.h"
#include "platform/env_switch.h"
#include "runtime/core/runtime_arm.h"
#include "debug/snapshot/support/container_builder.h"
#include "debug/snapshot/support/test_machine.h"
#include "debug/snapshot/support/test_provider.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kDefaultCases = 10'000;
constexpr std::uint32_t kFuzzSeed = 0x5EED5A7E;
constexpr std::size_t kHeaderBytes = 52;

const char* const kTags[] = {"CPU0", "BUS0", "IO_0", "AUD0", "SAV0", "PPU0", "META", "MODS", "XTRA"};

std::uint32_t pick(std::mt19937& rng, std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); }

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  if (at + 4 > b.size()) return;
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Offsets of the section headers of a well-formed container.
std::vector<std::size_t> section_offsets(const Bytes& good) {
  std::vector<std::size_t> at;
  std::size_t pos = kHeaderBytes;
  while (pos + 8 <= good.size()) {
    at.push_back(pos);
    pos += 8 + ContainerParts::le32(good.data() + pos + 4);
  }
  return at;
}

// Values a damaged length or count tends to take: off by a little, zero, all ones, random.
std::uint32_t nasty(std::mt19937& rng, std::uint32_t near) {
  switch (pick(rng, 5)) {
    case 0: return near + pick(rng, 9) - 4;
    case 1: return 0;
    case 2: return 0xFFFFFFFFu - pick(rng, 16);
    case 3: return near ^ (1u << pick(rng, 32));
    default: return static_cast<std::uint32_t>(rng());
  }
}

// Damages a copy of `good` in `b`, whose storage is reused from case to case.
void mutate(const Bytes& good, const std::vector<std::size_t>& sections, std::mt19937& rng, Bytes& b) {
  b.assign(good.begin(), good.end());
  const std::size_t section = sections[pick(rng, static_cast<std::uint32_t>(sections.size()))];
  switch (pick(rng, 9)) {
    case 0:  // a few bytes flipped in the header or a section header
      for (std::uint32_t n = 1 + pick(rng, 4); n > 0; --n) {
        const std::size_t at = pick(rng, 2) ? pick(rng, kHeaderBytes) : section + pick(rng, 8);
        b[at] ^= static_cast<std::uint8_t>(1 + pick(rng, 255));
      }
      break;
    case 1:  // bytes flipped anywhere, mostly inside payloads
      for (std::uint32_t n = 1 + pick(rng, 16); n > 0; --n) {
        b[pick(rng, static_cast<std::uint32_t>(b.size()))] ^= static_cast<std::uint8_t>(1 + pick(rng, 255));
      }
      break;
    case 2:  // cut short
      b.resize(pick(rng, static_cast<std::uint32_t>(b.size())));
      break;
    case 3:  // a section length
      put32(b, section + 4, nasty(rng, ContainerParts::le32(b.data() + section + 4)));
      break;
    case 4:  // a section tag
      std::copy_n(kTags[pick(rng, std::size(kTags))], 4, b.begin() + static_cast<std::ptrdiff_t>(section));
      break;
    case 5:  // the section count or the version
      put32(b, pick(rng, 2) ? 48 : 4, nasty(rng, ContainerParts::le32(b.data() + 48)));
      break;
    case 6: {  // bytes inserted or removed
      const auto at = static_cast<std::ptrdiff_t>(pick(rng, static_cast<std::uint32_t>(b.size())));
      if (pick(rng, 2)) {
        b.insert(b.begin() + at, 1 + pick(rng, 8), static_cast<std::uint8_t>(rng()));
      } else {
        b.erase(b.begin() + at, b.begin() + std::min<std::ptrdiff_t>(at + 1 + pick(rng, 8), std::ssize(b)));
      }
      break;
    }
    case 7: {  // whole sections dropped, repeated or moved
      ContainerParts parts = ContainerParts::parse(good);
      const std::size_t i = pick(rng, static_cast<std::uint32_t>(parts.sections.size()));
      const std::size_t j = pick(rng, static_cast<std::uint32_t>(parts.sections.size()));
      if (pick(rng, 3) == 0) {
        parts.sections.erase(parts.sections.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (pick(rng, 2)) {
        parts.sections.push_back(parts.sections[i]);
      } else {
        std::swap(parts.sections[i], parts.sections[j]);
        parts.version = 1 + pick(rng, 2);
      }
      const Bytes rebuilt = parts.bytes();
      b.assign(rebuilt.begin(), rebuilt.end());
      break;
    }
    default:  // a word inside the first bytes of a payload: modes, sizes, indices, enables
      put32(b, section + 8 + pick(rng, 96), nasty(rng, 0));
      break;
  }
}

bool has_known_prefix(const std::string& message) {
  return message.rfind("snapshot: ", 0) == 0 || message.rfind("mod state: ", 0) == 0;
}

// What a refused load is most likely to have touched, compared after every refusal; the full
// fingerprint (several mebibytes) is compared after the refusals that got past the framing and
// after a sample of the others.
void quick_fingerprint(const TestMachine& m, Bytes& b) {
  b.assign(reinterpret_cast<const std::uint8_t*>(&g_cpu), reinterpret_cast<const std::uint8_t*>(&g_cpu + 1));
  const std::uint32_t depth = runtime_call_stack_depth();
  const auto* stack = reinterpret_cast<const std::uint8_t*>(runtime_call_stack_data());
  b.insert(b.end(), stack, stack + depth * sizeof(std::uint32_t));
  b.insert(b.end(), m.bus->ewram.begin(), m.bus->ewram.end());
  b.insert(b.end(), m.bus->io.regs.begin(), m.bus->io.regs.end());
  for (std::uint64_t counter : {m.steps, m.cycles, m.frame, m.ppu->frame_count}) {
    b.insert(b.end(), reinterpret_cast<const std::uint8_t*>(&counter),
             reinterpret_cast<const std::uint8_t*>(&counter) + sizeof counter);
  }
}

// Refusals decided by the header and the section walk alone.
bool is_framing_refusal(const std::string& message) {
  for (const char* framing : {"snapshot: bad magic", "snapshot: version mismatch", "snapshot: ROM SHA-1",
                              "snapshot: truncated", "snapshot: impossible", "snapshot: section overruns",
                              "snapshot: duplicate", "snapshot: trailing", "snapshot: missing required",
                              "snapshot: unsupported legacy"}) {
    if (message.rfind(framing, 0) == 0) return true;
  }
  return false;
}

constexpr std::int64_t kFullCheckEvery = 32;
constexpr std::int64_t kThroughFileEvery = 50;
constexpr std::int64_t kResaveCheckEvery = 8;

// The cases are split into shards with seeds of their own, each a test process of its own, so
// the sanitizer run spreads over the cores ctest is given.
constexpr int kShards = 4;

class StateFuzz : public ::testing::TestWithParam<int> {};

TEST_P(StateFuzz, DamagedStatesLoadWholeOrChangeNothing) {
  const std::int64_t cases = env::integer("GBAVANTRO_SNAPSHOT_FUZZ_CASES").value_or(kDefaultCases) / kShards;
  debug::ModStateRegistry registry;
  TestProvider provider{"fuzz", 3, {1, 2, 3, 4, 5}};
  ASSERT_TRUE(registry.register_provider(provider.record(), nullptr));

  TestMachine source;
  scramble(source, 77);
  scramble_cpu(77);
  Bytes good;
  ASSERT_TRUE(debug::save_state_bytes(&good, source.context(kTestRomSha1, &registry), nullptr));
  const std::vector<std::size_t> sections = section_offsets(good);

  TestMachine target;
  scramble(target, 78);
  scramble_cpu(78);
  Bytes full_before;
  Bytes quick_before;
  Bytes full_now;
  Bytes quick_now;
  Bytes damaged;
  TempDir dir;
  fingerprint_into(target, full_before);
  quick_fingerprint(target, quick_before);
  std::mt19937 rng(kFuzzSeed + static_cast<std::uint32_t>(GetParam()));
  std::int64_t loaded = 0;
  std::int64_t deep_refusals = 0;
  for (std::int64_t n = 0; n < cases; ++n) {
    mutate(good, sections, rng, damaged);
    std::string error;
    bool ok = false;
    if (n % kThroughFileEvery == 0) {
      dir.write("damaged.state", damaged);
      ok = debug::load_state(dir.file("damaged.state").c_str(), target.context(kTestRomSha1, &registry), &error);
    } else {
      ok = debug::load_state_bytes(damaged.data(), damaged.size(), target.context(kTestRomSha1, &registry), &error);
    }
    if (ok) {
      if (loaded++ % kResaveCheckEvery == 0) {
        Bytes again;
        ASSERT_TRUE(debug::save_state_bytes(&again, target.context(kTestRomSha1, &registry), nullptr));
        ASSERT_TRUE(
            debug::load_state_bytes(again.data(), again.size(), target.context(kTestRomSha1, &registry), &error))
            << "case " << n << ": a loaded state saved one that does not load: " << error;
      }
      fingerprint_into(target, full_before);
      quick_fingerprint(target, quick_before);
      continue;
    }
    ASSERT_TRUE(has_known_prefix(error)) << "case " << n << ": " << error;
    quick_fingerprint(target, quick_now);
    ASSERT_TRUE(quick_now == quick_before) << "case " << n << " changed the machine: " << error;
    const bool deep = !is_framing_refusal(error);
    deep_refusals += deep ? 1 : 0;
    if (deep || n % kFullCheckEvery == 0) {
      fingerprint_into(target, full_now);
      ASSERT_TRUE(full_now == full_before) << "case " << n << " changed the machine: " << error;
    }
  }
  // Every outcome must actually be exercised, or the mutations are not doing their job.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(deep_refusals, 0);
  EXPECT_LT(loaded, cases);
}

INSTANTIATE_TEST_SUITE_P(Shards, StateFuzz, ::testing::Range(0, kShards));

// Slot files are outside input too: a damaged current generation must read as the backup's
// payload or fail cleanly, and never as anything else.
constexpr int kSlotCases = 2000;

TEST(SlotFileFuzz, DamagedGenerationsFallBackOrFail) {
  TempDir dir;
  const std::string identity = "fuzz-identity";
  const Bytes previous = {1, 2, 3};
  const Bytes current(300, 0x77);
  ASSERT_TRUE(debug::write_mod_state_slot(dir.path(), "slot", identity, previous, nullptr));
  ASSERT_TRUE(debug::write_mod_state_slot(dir.path(), "slot", identity, current, nullptr));
  const Bytes image = read_bytes(dir.path() / "slot.mods");
  std::mt19937 rng(kFuzzSeed);
  Bytes damaged;
  for (int n = 0; n < kSlotCases; ++n) {
    damaged = image;
    switch (pick(rng, 3)) {
      case 0:
        for (std::uint32_t k = 1 + pick(rng, 4); k > 0; --k) {
          damaged[pick(rng, static_cast<std::uint32_t>(damaged.size()))] ^= static_cast<std::uint8_t>(1 + pick(rng, 255));
        }
        break;
      case 1: damaged.resize(pick(rng, static_cast<std::uint32_t>(damaged.size()))); break;
      default: put32(damaged, 4 * (2 + pick(rng, 4)), nasty(rng, 300)); break;
    }
    dir.write("slot.mods", damaged);
    Bytes payload;
    std::string error;
    const bool ok = debug::read_mod_state_slot(dir.path(), "slot", identity, &payload, &error);
    if (damaged == image) {
      ASSERT_TRUE(ok && payload == current) << n;
    } else if (ok) {
      ASSERT_EQ(payload, previous) << "case " << n << ": a damaged generation was read as valid";
    } else {
      ASSERT_EQ(error, "mod state: sidecar identity mismatch") << n;  // the identity bytes were hit
    }
  }
}

}  // namespace
}  // namespace gbavantro::testing

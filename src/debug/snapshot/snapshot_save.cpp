// Building a "GBAS" container. Every payload is written once, straight into the container: its
// section header is written with a zero length that is filled in once the payload is complete.
#include "debug/snapshot/mod_state.h"
#include "debug/snapshot/snapshot.h"
#include "debug/snapshot/snapshot_io.h"
#include "debug/snapshot/snapshot_sections.h"
#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::debug {

namespace {

// A whole state is a little over half a mebibyte; one reservation avoids regrowing.
constexpr std::size_t kTypicalStateBytes = 768 * 1024;
constexpr std::size_t kLengthFieldOffset = 4;

void set_error(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
}

std::size_t begin_section(SnapshotWriter& w, Section section) {
  w.u32(tag_of(section));
  const std::size_t length_at = w.buffer.size();
  w.u32(0);
  return length_at;
}

void end_section(SnapshotWriter& w, std::size_t length_at) {
  const auto length = static_cast<std::uint32_t>(w.buffer.size() - length_at - kLengthFieldOffset);
  for (std::size_t i = 0; i < 4; ++i) w.buffer[length_at + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void write_cpu(SnapshotWriter& w) {
  const std::size_t at = begin_section(w, Section::kCpu);
  for (std::uint32_t r : g_cpu.R) w.u32(r);
  w.u32(g_cpu.cpsr);
  for (std::uint32_t r : g_cpu.r13_bank) w.u32(r);
  for (std::uint32_t r : g_cpu.r14_bank) w.u32(r);
  for (std::uint32_t r : g_cpu.spsr_bank) w.u32(r);
  for (std::uint32_t r : g_cpu.usr_r8_r12) w.u32(r);
  for (std::uint32_t r : g_cpu.fiq_r8_r12) w.u32(r);
  const std::uint32_t depth = runtime_call_stack_depth();
  const std::uint32_t* entries = runtime_call_stack_data();
  w.u32(depth);
  for (std::uint32_t i = 0; i < depth; ++i) w.u32(entries[i]);
  end_section(w, at);
}

template <typename Component>
void write_component(SnapshotWriter& w, Section section, const Component& component) {
  const std::size_t at = begin_section(w, section);
  component.serialize(w);
  end_section(w, at);
}

std::uint64_t counter(const std::uint64_t* value) { return value != nullptr ? *value : 0; }

}  // namespace

bool save_state_bytes(std::vector<std::uint8_t>* out, const SnapshotContext& context, std::string* error) {
  if (out == nullptr) {
    set_error(error, "snapshot: output buffer not provided");
    return false;
  }
  if (context.bus == nullptr || context.ppu == nullptr) {
    set_error(error, "snapshot: bus/ppu not wired");
    return false;
  }
  if (context.settle_devices != nullptr) context.settle_devices();

  // The only step that can fail runs first, so a failure leaves nothing half built.
  SnapshotWriter mods;
  const bool with_mods = context.mod_registry != nullptr && context.mod_registry->active();
  if (with_mods && !context.mod_registry->serialize(mods, error)) return false;

  SnapshotWriter w;
  w.buffer.swap(*out);  // a caller's old buffer (a dropped rewind point) is written over in place
  w.buffer.clear();
  w.buffer.reserve(kTypicalStateBytes + mods.buffer.size());
  w.bytes(kMagic, kMagicSize);
  w.u32(kSnapshotVersion);
  const auto sha1 = rom_sha1_field(context.rom_sha1_hex);
  w.bytes(sha1.data(), sha1.size());
  w.u32(kBaseSectionCount + (with_mods ? 1 : 0));

  const gba::GbaBus& bus = *context.bus;
  write_cpu(w);
  write_component(w, Section::kBus, bus);
  write_component(w, Section::kIo, bus.io);
  write_component(w, Section::kAudio, bus.audio);
  write_component(w, Section::kSave, bus.save);
  write_component(w, Section::kPpu, *context.ppu);

  const std::size_t meta_at = begin_section(w, Section::kMeta);
  w.u64(counter(context.meta_steps));
  w.u64(counter(context.meta_cycles));
  w.u64(counter(context.meta_frame));
  end_section(w, meta_at);

  if (with_mods) {
    const std::size_t mods_at = begin_section(w, Section::kMods);
    w.bytes(mods.buffer.data(), mods.buffer.size());
    end_section(w, mods_at);
  }
  *out = std::move(w.buffer);
  return true;
}

}  // namespace gbavantro::debug

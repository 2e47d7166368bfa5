// Loading a "GBAS" container: the framing, then every payload, are checked before the first byte
// of machine state changes. Component payloads are tried on a spare machine first, so a payload
// its component refuses (a length, index or enum out of range, or cut short) refuses the whole
// state instead of leaving the machine half loaded. A state whose save chip differs in kind or
// size from the running one is refused too. The sections are then restored in a fixed order,
// whatever order the file holds them in.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "debug/snapshot/mod_state.h"
#include "debug/snapshot/snapshot.h"
#include "debug/snapshot/snapshot_io.h"
#include "debug/snapshot/snapshot_sections.h"
#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::debug {

namespace {

// The CPU0 payload decoded, ready to be copied into place.
struct CpuImage {
  ArmCpuState regs{};
  std::array<std::uint32_t, RUNTIME_CALL_RETURN_CAPACITY> stack{};
  std::uint32_t depth = 0;  // entries actually taken, at most the stack's capacity
};

// The processor knows seven mode values; the banked-register code picks a bank from the mode,
// so a state must never bring in any other value.
bool is_processor_mode(std::uint32_t mode) {
  switch (mode) {
    case ARM_MODE_USER: case ARM_MODE_FIQ: case ARM_MODE_IRQ: case ARM_MODE_SUPERVISOR:
    case ARM_MODE_ABORT: case ARM_MODE_UNDEFINED: case ARM_MODE_SYSTEM:
      return true;
    default:
      return false;
  }
}

SnapshotReader reader_for(const std::uint8_t* data, const Span& span) {
  return SnapshotReader(data + span.offset, static_cast<std::size_t>(span.length));
}

// Where the processor can fetch code from: the BIOS, both work RAMs and the cartridge ROM
// with its wait-state mirrors. A pc anywhere else (the save chip, I/O, an unmapped hole) in a
// state can only be damage.
constexpr std::uint32_t kBiosEnd = 0x00004000;
constexpr std::uint32_t kEwramRegion = 0x02;
constexpr std::uint32_t kIwramRegion = 0x03;
constexpr std::uint32_t kRomFirstRegion = 0x08;
constexpr std::uint32_t kRomLastRegion = 0x0D;
constexpr std::uint32_t kRegionShift = 24;
constexpr std::uint32_t kArmAlignMask = 3;
constexpr std::uint32_t kThumbAlignMask = 1;

bool pc_can_hold_code(std::uint32_t pc, bool thumb) {
  if ((pc & (thumb ? kThumbAlignMask : kArmAlignMask)) != 0) return false;
  const std::uint32_t region = pc >> kRegionShift;
  return pc < kBiosEnd || region == kEwramRegion || region == kIwramRegion ||
         (region >= kRomFirstRegion && region <= kRomLastRegion);
}

// The register record is read as one block: a payload too short for it reads as all zeros,
// whose mode is no processor mode. A depth beyond the entries present takes zeros for the rest;
// a depth beyond the stack's capacity is damage. Empty when the image is sound, else the reason.
std::string decode_cpu(SnapshotReader r, CpuImage& image) {
  std::array<std::uint8_t, kCpuRecordSize> record{};
  r.bytes(record.data(), record.size());
  SnapshotReader words(record.data(), record.size());
  for (std::uint32_t& v : image.regs.R) v = words.u32();
  image.regs.cpsr = words.u32();
  for (std::uint32_t& v : image.regs.r13_bank) v = words.u32();
  for (std::uint32_t& v : image.regs.r14_bank) v = words.u32();
  for (std::uint32_t& v : image.regs.spsr_bank) v = words.u32();
  for (std::uint32_t& v : image.regs.usr_r8_r12) v = words.u32();
  for (std::uint32_t& v : image.regs.fiq_r8_r12) v = words.u32();

  const std::uint32_t depth = r.u32();
  if (!is_processor_mode(image.regs.cpsr & CPSR_MODE_MASK)) return "no such processor mode";
  const std::uint32_t pc = image.regs.R[15];
  if (!pc_can_hold_code(pc, (image.regs.cpsr & CPSR_T_BIT) != 0)) {
    char text[80];
    std::snprintf(text, sizeof text, "pc 0x%08X is not an instruction address in memory that holds code", pc);
    return text;
  }
  if (depth > RUNTIME_CALL_RETURN_CAPACITY) {
    return "call-return depth " + std::to_string(depth) + " above " + std::to_string(RUNTIME_CALL_RETURN_CAPACITY);
  }
  image.depth = depth;
  for (std::uint32_t i = 0; i < image.depth; ++i) image.stack[i] = r.u32();
  return {};
}

bool component_accepts(const std::uint8_t* data, const SectionCatalog& catalog, Section section,
                       gba::GbaBus& spare) {
  SnapshotReader r = reader_for(data, *catalog[section]);
  switch (section) {
    case Section::kBus: spare.deserialize(r); break;
    case Section::kIo: spare.io.deserialize(r); break;
    case Section::kAudio: spare.audio.deserialize(r); break;
    case Section::kSave: spare.save.deserialize(r); break;
    case Section::kPpu:
      // Reading into a spare picture processor would clear the presentation hooks installed
      // process-wide: its payload is judged by being complete, and its counters are checked
      // on their own (GbaPpu::payload_fault).
      return catalog[section]->length >= gba::kPpuSnapshotBytes;
    default: return true;
  }
  return r.ok;
}

// The spare machine payloads are tried on. Its sound unit alone holds several mebibytes of
// rings, so it is built once and kept; what an earlier load left in it does not matter, since
// every payload is judged only by whether its component accepts it.
struct SpareMachine {
  std::mutex lock;
  std::unique_ptr<gba::GbaBus> bus;
};

SpareMachine& spare_machine() {
  static SpareMachine spare;
  return spare;
}

bool fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// The save chip as the battery file sees it: which kinds are fitted and how large each is.
struct SaveChipShape {
  bool sram = false, eeprom = false, flash = false;
  std::uint64_t sram_size = 0, eeprom_size = 0, flash_size = 0;

  bool operator==(const SaveChipShape&) const = default;
};

SaveChipShape shape_of(const gba::GbaSave& save) {
  SaveChipShape shape;
  shape.sram = save.sram_enabled;
  shape.eeprom = save.eeprom_enabled;
  shape.flash = save.flash_enabled;
  if (shape.sram) shape.sram_size = save.sram_size;
  if (shape.eeprom) shape.eeprom_size = save.eeprom_size;
  if (shape.flash) shape.flash_size = save.flash_size;
  return shape;
}

std::string describe(const SaveChipShape& shape) {
  std::string text;
  const auto add = [&text](bool fitted, const char* kind, std::uint64_t size) {
    if (!fitted) return;
    if (!text.empty()) text += " + ";
    text += std::string(kind) + " of " + std::to_string(size) + " bytes";
  };
  add(shape.sram, "SRAM", shape.sram_size);
  add(shape.eeprom, "EEPROM", shape.eeprom_size);
  add(shape.flash, "flash", shape.flash_size);
  return text.empty() ? "no save chip" : text;
}

// The battery file is sized and written for the chip this run configured; a state that brings
// in another kind or size would have the next flush write an image of the wrong chip (an empty
// one included) over the player's save. The payload is tried on a copy of the live chip, so a
// payload without its later groups keeps the live ones, exactly as the real restore would.
bool save_chip_kept(const std::uint8_t* data, const SectionCatalog& catalog, const gba::GbaSave& live,
                    gba::GbaSave& spare, std::string* error) {
  spare = live;
  SnapshotReader r = reader_for(data, *catalog[Section::kSave]);
  spare.deserialize(r);
  SaveChipShape now = shape_of(live);
  const SaveChipShape loaded = shape_of(spare);
  // An EEPROM left to size itself from the game's first request has no size of its own yet:
  // the state's chip, sized by the same game, is the one this run would have come to.
  if (live.eeprom_enabled && live.eeprom_address_bits == 0 && loaded.eeprom) now.eeprom_size = loaded.eeprom_size;
  if (loaded == now) return true;
  return fail(error, "snapshot: save chip mismatch (state has " + describe(loaded) + ", this run has " +
                         describe(now) + ")");
}

bool check_mods(const std::uint8_t* data, const SectionCatalog& catalog, const SnapshotContext& context,
                std::string* error) {
  const bool active = context.mod_registry != nullptr && context.mod_registry->active();
  if (catalog.version == kLegacySnapshotVersion && active) {
    return fail(error, "snapshot: legacy v1 has no MODS migration for active mod catalog");
  }
  if (active && !catalog[Section::kMods]) return fail(error, "snapshot: missing MODS section for active mod catalog");
  if (!catalog[Section::kMods]) return true;

  ModStateRegistry none;
  const ModStateRegistry& registry = context.mod_registry != nullptr ? *context.mod_registry : none;
  SnapshotReader r = reader_for(data, *catalog[Section::kMods]);
  std::string reason;
  if (registry.preflight(r, &reason)) return true;
  return fail(error, reason.empty() ? std::string("snapshot: MODS preflight failed") : reason);
}

void restore_machine(const std::uint8_t* data, const SectionCatalog& catalog, const CpuImage& cpu,
                     const SnapshotContext& context) {
  g_cpu = cpu.regs;
  runtime_call_stack_restore(cpu.stack.data(), cpu.depth);
  // Handlers the replaced guest was in are not the loaded guest's: none of them will leave.
  runtime_exception_nest_clear();

  gba::GbaBus& bus = *context.bus;
  SnapshotReader bus_reader = reader_for(data, *catalog[Section::kBus]);
  bus.deserialize(bus_reader);
  SnapshotReader io_reader = reader_for(data, *catalog[Section::kIo]);
  bus.io.deserialize(io_reader);
  SnapshotReader audio_reader = reader_for(data, *catalog[Section::kAudio]);
  bus.audio.deserialize(audio_reader);
  SnapshotReader save_reader = reader_for(data, *catalog[Section::kSave]);
  bus.save.deserialize(save_reader);
  SnapshotReader ppu_reader = reader_for(data, *catalog[Section::kPpu]);
  context.ppu->deserialize(ppu_reader);
  // No payload holds the cycles the replaced devices lagged the clock; applied to the loaded
  // devices, they would run them ahead of the loaded CPU.
  if (context.discard_device_lag != nullptr) context.discard_device_lag();

  if (catalog[Section::kMeta]) {
    SnapshotReader meta = reader_for(data, *catalog[Section::kMeta]);
    for (std::uint64_t* counter : {context.meta_steps, context.meta_cycles, context.meta_frame}) {
      const std::uint64_t value = meta.u64();
      if (counter != nullptr) *counter = value;
    }
  }

  if (catalog[Section::kMods] && context.mod_registry != nullptr && context.mod_registry->active()) {
    SnapshotReader mods = reader_for(data, *catalog[Section::kMods]);
    std::string reason;
    if (!context.mod_registry->restore(mods, &reason)) {
      // Preflight accepted this very payload; the machine is already overwritten.
      std::fprintf(stderr, "snapshot: MODS restore failed after preflight: %s\n", reason.c_str());
      std::abort();
    }
  }
}

}  // namespace

bool load_state_bytes(const std::uint8_t* data, std::uint64_t size, const SnapshotContext& context,
                      std::string* error) {
  if (context.bus == nullptr || context.ppu == nullptr) return fail(error, "snapshot: bus/ppu not wired");

  SectionCatalog catalog;
  std::string message;
  if (!read_section_catalog(data, size, context.rom_sha1_hex, catalog, message)) return fail(error, message);
  if (!check_mods(data, catalog, context, error)) return false;

  auto cpu = std::make_unique<CpuImage>();
  const std::string cpu_fault = decode_cpu(reader_for(data, *catalog[Section::kCpu]), *cpu);
  if (!cpu_fault.empty()) return fail(error, "snapshot: invalid CPU0 section (" + cpu_fault + ")");
  {
    SpareMachine& spare = spare_machine();
    const std::lock_guard<std::mutex> hold(spare.lock);
    if (!spare.bus) spare.bus = std::make_unique<gba::GbaBus>();
    for (Section s : {Section::kBus, Section::kIo, Section::kAudio, Section::kSave, Section::kPpu}) {
      if (!component_accepts(data, catalog, s, *spare.bus)) {
        return fail(error, std::string("snapshot: invalid ") + name_of(s) + " section (payload refused)");
      }
    }
    if (!save_chip_kept(data, catalog, context.bus->save, spare.bus->save, error)) return false;
  }
  // Counters the display can never hold would show in VCOUNT and the replies until the next line.
  const std::string ppu_fault = gba::GbaPpu::payload_fault(reader_for(data, *catalog[Section::kPpu]));
  if (!ppu_fault.empty()) return fail(error, "snapshot: invalid PPU0 section (" + ppu_fault + ")");

  restore_machine(data, catalog, *cpu, context);
  return true;
}

}  // namespace gbavantro::debug

// Save states: the whole running machine in one "GBAS" container. The guest register file with
// the call-return stack, the payloads of the bus, I/O registers, sound unit, save chip and
// picture processor, three run counters of the caller and, when mods registered state, the mod
// payload. Slot states, the suspend state, "--load-state", the rewind ring and the debug
// server's state commands all go through these four operations.
//
// The container frames and validates; each component writes and reads its own payload. A load
// checks the whole container, every payload included, before the first byte of machine state
// changes, so a refused state leaves the machine exactly as it was.
//
// Callers run these only while no guest code runs and no other thread touches the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gba {
class GbaBus;
class GbaPpu;
}  // namespace gba

namespace gbavantro::debug {

class ModStateRegistry;

// What one save or load acts on; built by the caller for each call and only borrowed.
struct SnapshotContext {
  gba::GbaBus* bus = nullptr;  // its I/O registers, sound unit and save chip come with it
  gba::GbaPpu* ppu = nullptr;
  const char* rom_sha1_hex = nullptr;  // 40 hex digits of the loaded ROM; null or "" skips the check
  std::uint64_t* meta_steps = nullptr;
  std::uint64_t* meta_cycles = nullptr;
  std::uint64_t* meta_frame = nullptr;
  ModStateRegistry* mod_registry = nullptr;  // active when it holds at least one provider
  // The devices lag the CPU's clock by cycles that no section holds. A save first brings them up
  // to the clock; a load then forgets the lag the replaced devices had. The runtime supplies both
  // (runtime_mmio_catch_up, runtime_discard_device_lag); null where no runtime drives the machine.
  void (*settle_devices)() = nullptr;
  void (*discard_device_lag)() = nullptr;
};

// Container layout, little-endian, no padding:
//   header  "GBAS" | u32 version | 40-byte ROM SHA-1 text | u32 section count
//   section u32 tag (four ASCII bytes) | u32 payload length | payload
inline constexpr char kMagic[4] = {'G', 'B', 'A', 'S'};
inline constexpr std::uint32_t kSnapshotVersion = 2;        // written; 1 is still read
inline constexpr std::uint32_t kLegacySnapshotVersion = 1;  // same frame, fixed seven sections
inline constexpr std::size_t kMagicSize = 4;
inline constexpr std::size_t kRomSha1FieldSize = 40;
inline constexpr std::size_t kHeaderSize = 52;
inline constexpr std::size_t kSectionHeaderSize = 8;
inline constexpr std::uint32_t kBaseSectionCount = 7;  // CPU0 .. META; MODS makes 8

// CPU0: the 180-byte register record, the u32 call-return stack depth, then its entries.
// META: u64 steps, u64 cycles stepped, u64 frame.
inline constexpr std::size_t kCpuRecordSize = 180;

// A state file larger than this is not one of ours: the largest real state (every payload at
// its limit, 32 mod providers at theirs) stays well below it.
inline constexpr std::uint64_t kMaxStateFileBytes = 256ull * 1024 * 1024;

// Where one payload lies inside a container.
struct Span {
  std::uint64_t offset = 0;  // from the container's first byte
  std::uint64_t length = 0;
};

// On failure each operation stores the reason in *error (when error is not null) and returns
// false; on success *error keeps what it held.
// save_state_bytes replaces *out and reuses its storage (rewind points recycle their buffers).
bool save_state_bytes(std::vector<std::uint8_t>* out, const SnapshotContext& context, std::string* error);
bool load_state_bytes(const std::uint8_t* data, std::uint64_t size, const SnapshotContext& context,
                      std::string* error);
// The file is replaced whole through a sibling temporary file: a failed or interrupted write leaves the
// previous state in place.
bool save_state(const char* path, const SnapshotContext& context, std::string* error);
bool load_state(const char* path, const SnapshotContext& context, std::string* error);

}  // namespace gbavantro::debug

/*
 * Builds a machine around a ROM and BIOS image, publishes it to the runtime and drives it until a
 * frame count or a memory word is reached. Both run loops advance through slice(), which either
 * interprets one instruction or, while the guest is halted, moves device time alone. Registers and
 * clock are process-wide, so one harness can be live at a time.
 */
#include "support/machine_harness.h"

#include <fstream>
#include <iterator>

#include "runtime/bios_hle/bios_hle.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kRomEntry = 0x08000000;
constexpr std::uint32_t kResetCpsr = 0xD3;  // Supervisor, IRQ and FIQ masked, ARM
constexpr std::uint32_t kNoEvent = 0xFFFFFFFFu;

}  // namespace

// A file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> read_binary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bus is given the address of bios_ before the image is filled in, so bios_ must stay in place
// for the machine's lifetime. BIOS bytes beyond the image size are dropped.
MachineHarness::MachineHarness(std::vector<std::uint8_t> rom, std::vector<std::uint8_t> bios, BootMode mode)
    : rom_(std::move(rom)), machine_(make_machine(&bios_)) {
  for (std::size_t i = 0; i < bios.size() && i < bios_.image.size(); ++i) bios_.image[i] = bios[i];
  bios_.loaded = true;
  attach_rom(*bus_, rom_.data(), rom_.size());

  g_cpu = ArmCpuState{};
  runtime_trace_reset();
  connect_clock(machine_);
  g_force_interp = 1;
  if (mode == BootMode::kHighLevelSkip) {
    gba::bios_hle_set_mode(gba::BiosHleMode::Hle);
    gba::bios_hle_boot_skip(kRomEntry);
  } else {
    gba::bios_hle_set_mode(gba::BiosHleMode::Lle);
    g_cpu.cpsr = kResetCpsr;
    g_cpu.R[15] = 0;
  }
}

MachineHarness::~MachineHarness() {
  disconnect_clock();
  gba::bios_hle_set_mode(gba::BiosHleMode::Lle);
}

std::uint64_t MachineHarness::device_cycles() const {
  return ppu_->frame_count * gba::kCyclesPerFrame + ppu_->line * gba::kCyclesPerLine +
         ppu_->dot * gba::kCyclesPerDot + ppu_->cycle_remainder;
}

// The runner's halted slice: at most one frame of device time, one device event at a time,
// ending early when an interrupt woke the guest.
void MachineHarness::halted_slice() {
  std::uint32_t budget = gba::kCyclesPerFrame;
  for (;;) {
    std::uint32_t next = ppu_->cycles_until_next_event();
    next = std::min(next, bus_->io.cycles_until_next_timer_event());
    next = std::min(next, bus_->audio.cycles_until_next_sample());
    // A zero step would change neither clock nor budget and loop forever, so time creeps on by one
    // cycle.
    if (next == 0 || next == kNoEvent) next = 1;
    const std::uint32_t step = std::min(next, budget);
    runtime_tick(step);
    // With 100 cycles of budget left and the next event 300 away, the step is 100 and the slice
    // ends here, so the subtraction below never reaches zero.
    if (!bus_->io.halted || step == budget) return;
    budget -= step;
  }
}

void MachineHarness::slice() {
  if (bus_->io.halted) {
    halted_slice();
    return;
  }
  runtime_force_interp_step();
  ++instructions_;
}

// Only interpreted instructions count against the limit; halted slices still tick the picture
// processor towards the target.
bool MachineHarness::run_frames(std::uint64_t frames, std::uint64_t max_instructions) {
  const std::uint64_t target = ppu_->frame_count + frames;
  const std::uint64_t limit = instructions_ + max_instructions;
  while (ppu_->frame_count < target) {
    if (instructions_ >= limit) return false;
    slice();
  }
  return true;
}

// The word is tested before the first slice, so a value already present succeeds without running
// anything.
bool MachineHarness::run_until_word(std::uint32_t ewram_offset, std::uint32_t value, std::uint64_t max_instructions) {
  const std::uint64_t limit = instructions_ + max_instructions;
  while (ewram_word(ewram_offset) != value) {
    if (instructions_ >= limit) return false;
    slice();
  }
  return true;
}

// Reads the array directly, costing no guest cycles; bytes 78 56 34 12 give 0x12345678. The offset
// must leave room for four bytes.
std::uint32_t MachineHarness::ewram_word(std::uint32_t offset) const {
  const auto& m = bus_->ewram;
  return static_cast<std::uint32_t>(m[offset]) | (static_cast<std::uint32_t>(m[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(m[offset + 2]) << 16) | (static_cast<std::uint32_t>(m[offset + 3]) << 24);
}

}  // namespace gbavantro::testing

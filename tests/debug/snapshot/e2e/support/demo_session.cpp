/*
 * Drives one headless game run inside the test process and reduces each frame to digests that can
 * be compared. A session is built at construction, start() boots it, and run_frames() then runs
 * slices until the picture processor's frame counter reaches a target. Saving, loading and device
 * readings work on that same session, and they need a successful start() first because they use
 * its machine unguarded.
 */
#include "debug/snapshot/e2e/support/demo_session.h"

#include "debug/snapshot/mod_state.h"
#include "debug/snapshot/snapshot.h"
#include "gba/io/gba_io_regs.h"
#include "gba/bus/gba_memory.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/gba_ppu_timing.h"
#include "overlay/loader/overlay_loader.h"
#include "runner/loop/guest_stack.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro::testing {
namespace {

// A frame is a few dozen slices at most (one per VBlank yield, per halted stretch, per wake-up);
// a guest that needs this many for one frame has stopped.
constexpr std::uint64_t kMaxSlicesPerFrame = 100'000;
constexpr const char* kProgramName = "VelocariaVantro";


}  // namespace

// Each byte is XORed in before the multiply, which wraps modulo 2^64; empty input returns kOffset
// unchanged.
std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kOffset = 0xCBF29CE484222325ull;
  constexpr std::uint64_t kPrime = 0x100000001B3ull;
  std::uint64_t h = kOffset;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * kPrime;
  return h;
}

void on_guest_stack(const std::function<void()>& body) {
  // A fatal assertion inside body only returns from body, so callers must check HasFatalFailure()
  // themselves.
  run_on_guest_stack([&] {
    body();
    return 0;
  });
}

// session_ is built from options_, so options_ has to stay declared first in the class.
GameRunInProcess::GameRunInProcess() : options_(game_run_options()), session_(std::make_unique<GameSession>(options_)) {}

GameRunInProcess::~GameRunInProcess() {
  if (session_->bus != nullptr) {
    overlay_loader_shutdown();
    runtime_shutdown();
  }
  // Members are destroyed after this body, so the process-wide pointers are cleared while the bus
  // and picture processor still exist.
  set_active_bus(nullptr);
  set_active_ppu(nullptr);
}

bool GameRunInProcess::start(const std::vector<std::string>& args) {
  std::vector<std::string> text{kProgramName};
  text.insert(text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of text, so text must not change from here on; the closing null
  // is not counted in argc.
  for (std::string& a : text) argv.push_back(a.data());
  argv.push_back(nullptr);
  started_ = start_game(static_cast<int>(text.size()), argv.data(), *session_);
  if (started_) session_->counters.frame = session_->ppu->frame_count;
  return started_;
}

std::uint64_t GameRunInProcess::frame() const { return session_->ppu->frame_count; }

bool GameRunInProcess::run_frames(std::uint64_t count, std::vector<FrameRecord>* records) {
  if (!started_) return false;
  // The target is relative: at frame 150 a count of 45 stops at 195, and a count of 0 returns true
  // without running a slice.
  const std::uint64_t target = frame() + count;
  std::uint64_t slices = 0;
  std::uint64_t seen = frame();
  while (frame() < target) {
    run_guest_slice(*session_);
    if (frame() != seen) {
      seen = frame();
      // The limit applies to each frame, not to the whole call. Records added before a failure
      // stay in the vector.
      slices = 0;
      if (records != nullptr) records->push_back(record());
    } else if (++slices > kMaxSlicesPerFrame) {
      return false;
    }
  }
  return true;
}

FrameRecord GameRunInProcess::record() const {
  const gba::GbaBus& bus = *session_->bus;
  const gba::GbaPpu& ppu = *session_->ppu;
  FrameRecord r;
  r.frame = ppu.frame_count;
  for (std::uint32_t v : g_cpu.R) r.registers.push_back(v);
  r.registers.push_back(g_cpu.cpsr);
  r.registers.push_back(runtime_call_stack_depth());
  r.ewram = fnv1a(bus.ewram.data(), bus.ewram.size());
  r.iwram = fnv1a(bus.iwram.data(), bus.iwram.size());
  r.vram = fnv1a(bus.vram.data(), bus.vram.size());
  r.oam = fnv1a(bus.oam.data(), bus.oam.size());
  r.palette = fnv1a(bus.palette.data(), bus.palette.size());
  r.io = fnv1a(bus.io.regs.data(), bus.io.regs.size());
  r.picture = fnv1a(ppu.latched_frame.data(), gba::kNativeFrameBytes);
  return r;
}

bool GameRunInProcess::save_state(const std::string& path, std::string* error) {
  // The runner's context brings the devices level with the CPU's clock before writing.
  return debug::save_state(path.c_str(), snapshot_context(*session_), error);
}

DeviceTime GameRunInProcess::device_time_seen_by_guest() const {
  // The guest's own view: an I/O read brings the devices up to the clock before answering.
  DeviceTime t;
  // This read must precede the display sum, since it is what moves the picture processor's
  // counters forward.
  t.timer0 = static_cast<std::uint16_t>(bus_read_u16(gba::kIoBase + gba::io::TM0CNT_L));
  const gba::GbaPpu& ppu = *session_->ppu;
  t.display = ppu.frame_count * gba::kCyclesPerFrame + std::uint64_t{ppu.line} * gba::kCyclesPerLine +
              std::uint64_t{ppu.dot} * gba::kCyclesPerDot + ppu.cycle_remainder;
  return t;
}

bool GameRunInProcess::load_state(const std::string& path, std::string* error) {
  return gbavantro::load_state_file(*session_, path, error);
}

}  // namespace gbavantro::testing

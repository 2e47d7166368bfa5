// The yield check translated code makes before every instruction, and the frame hooks through
// which the game runner takes part in the frame cycle. After each VBlank start the run loop
// gets control once: either every translated frame unwinds to it, or (by default) the present
// hook shows the frame in place and the guest goes on.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "gba/bus/gba_bus.h"
#include "platform/env_switch.h"
#include "runtime/session/execution_session.h"
#include "runtime/diagnostics/hang_watchdog.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

std::function<bool()> g_frame_present_hook;
std::function<void()> g_host_service_hook;
std::function<void()> g_frame_start_hook;
std::function<void()> g_vblank_input_hook;
FrameBoundary (*g_frame_boundary_check)() = nullptr;


namespace {

constexpr uint32_t kBiosLast = 0x3FFFu;
// Modes in which the VBlank yield may act: bit n set for mode value n (User 0x10, System 0x1F).
constexpr uint32_t kYieldModeMask = 0x80010000u;
constexpr uint32_t kDefaultPresentDepthLimit = 512;
constexpr uint32_t kMaxPresentDepthLimit = 1023;

// Cleared once GBAVANTRO_YIELD_ON_VBLANK has been read as off: from then on a VBlank the yield
// never acts on need not leave the check's common path.
bool g_vblank_yield_maybe_on = true;

bool yield_on_vblank() {
  static const bool on = [] {
    const bool v = gbavantro::env::is_on("GBAVANTRO_YIELD_ON_VBLANK", gbavantro::env::Rule::kOnUnlessZero);
    g_vblank_yield_maybe_on = v;
    return v;
  }();
  return on;
}

bool is_power_of_two(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The VBlank step of the check; its answer decides the check.
[[gnu::noinline]] int vblank_yield() {
  g_runtime_yielded_vblank_start = g_runtime_vblank_starts;  // handled, whatever follows
  if (!g_frame_present_hook) return 1;
  if (g_frame_present_hook()) {
    g_frame_present_quit = true;
    return 1;
  }
  if (g_runtime_unwind_request) return 1;
  const uint32_t depth = runtime_call_stack_depth();
  const uint32_t limit = present_in_place_call_depth_limit();
  if (depth < limit) return 0;
  // Too deep to keep presenting in place: the frames unwind this time.
  static uint64_t forced_unwinds = 0;
  ++forced_unwinds;
  if (is_power_of_two(forced_unwinds)) {
    std::fprintf(stderr, "runtime: present-in-place call-depth unwind depth=%u limit=%u count=%llu pc=0x%08X\n", depth,
                 limit, static_cast<unsigned long long>(forced_unwinds), g_cpu.R[15]);
  }
  return 1;
}

// The VBlank start last shown from where the VBlank yield cannot act.
uint64_t g_presented_in_place_vblank = 0;

// A VBlank start inside an interrupt handler or an exception mode: the frame is shown and its
// per-frame work done (the window's picture, a save flush, a frame limit) right here, in place,
// and the guest goes on inside its handler. A game whose handlers span the VBlank would otherwise
// never show a frame. True when the hook ends the run or asks the loop to take over.
[[gnu::noinline]] bool present_where_the_yield_cannot() {
  g_presented_in_place_vblank = g_runtime_vblank_starts;
  if (g_frame_present_hook()) {
    g_frame_present_quit = true;
    return true;
  }
  return g_runtime_unwind_request;
}

}  // namespace

uint32_t present_in_place_call_depth_limit() {
  static const uint32_t limit = [] {
    const auto v = gbavantro::env::value("GBAVANTRO_PRESENT_IN_PLACE_CALL_DEPTH");
    if (!v || v->empty()) return kDefaultPresentDepthLimit;
    const unsigned long parsed = std::strtoul(v->c_str(), nullptr, 0);
    return parsed >= 1 && parsed <= kMaxPresentDepthLimit ? static_cast<uint32_t>(parsed) : kDefaultPresentDepthLimit;
  }();
  return limit;
}

void runtime_set_frame_present_hook(std::function<bool()> hook) {
  g_frame_present_hook = std::move(hook);
  g_frame_present_quit = false;
}
void runtime_set_host_service_hook(std::function<void()> hook) {
  g_host_service_hook = std::move(hook);
  g_runtime_tick_plain = false;  // the hook runs from the out-of-line tick only
}
void runtime_set_frame_boundary_check(FrameBoundary (*check)()) {
  g_frame_boundary_check = check;
  gbavantro::machine::g_boundary_checked_vblank = g_runtime_vblank_starts;
}
void runtime_set_frame_start_hook(std::function<void()> hook) { g_frame_start_hook = std::move(hook); }
void runtime_set_vblank_input_hook(std::function<void()> hook) { g_vblank_input_hook = std::move(hook); }

namespace gbavantro::machine {

uint64_t g_boundary_checked_vblank = 0;

bool ask_frame_boundary() {
  g_boundary_checked_vblank = g_runtime_vblank_starts;
  switch (g_frame_boundary_check()) {
    case FrameBoundary::kGoOn:
      return false;
    case FrameBoundary::kEndFrame:
      g_runtime_unwind_request = true;
      return true;
    case FrameBoundary::kEndRun:
      g_frame_present_quit = true;
      return true;
  }
  return false;
}

}  // namespace gbavantro::machine

namespace {

// The whole check, for every case the common path below does not settle.
[[gnu::noinline]] bool should_yield_slow() {
  if (gbavantro::machine::g_session_execution) return gbavantro::runtime_session_should_yield();
  gba::GbaBus* const bus = gbavantro::machine::g_active_bus;
  const uint32_t pc = g_cpu.R[15];
  // BIOS reads from outside the BIOS see the last BIOS instruction fetched.
  if (bus != nullptr && pc <= kBiosLast) bus->bios_latch = bus->prefetch_word(pc, (g_cpu.cpsr & CPSR_T_BIT) != 0);
  if (g_runtime_force_interp_step_active == 0 && g_runtime_force_interp_hook != nullptr &&
      g_runtime_force_interp_hook(pc & ~1u, (g_cpu.cpsr & CPSR_T_BIT) ? 1 : 0) != 0) {
    return true;
  }
  if (g_frame_present_quit || g_runtime_unwind_request) return true;
  bool result = bus != nullptr && bus->io.halted;
  if (g_runtime_vblank_starts != g_runtime_yielded_vblank_start && g_irq_nest_depth == 0 &&
      ((kYieldModeMask >> (g_cpu.cpsr & CPSR_MODE_MASK)) & 1u) != 0 && yield_on_vblank()) {
    return vblank_yield() != 0;
  }
  // The VBlank yield cannot act here (inside an interrupt handler or an exception mode the guest
  // may never leave, as a BIOS that serves no interrupt does): the run may still have to end at
  // this frame boundary, or the loop take this frame back. The frame is shown all the same.
  if (g_runtime_vblank_starts != g_presented_in_place_vblank && g_runtime_vblank_starts != g_runtime_yielded_vblank_start &&
      g_frame_present_hook && yield_on_vblank() && present_where_the_yield_cannot()) {
    return true;
  }
  if (gbavantro::machine::frame_boundary_takes_over()) return true;
  if (gbavantro::g_hang_watchdog_wants_checks) gbavantro::hang_watchdog_check(result);
  if (g_runtime_break_pc != 0 && g_runtime_break_pc == pc) result = true;
  return result;
}

// Whether anything may make the check answer other than no, or have it do anything: R15 in the
// BIOS (the fetch latch), a break address here, no machine, a halt, a VBlank the yield may act
// on, session mode, a quit, a forced-interpreter predicate or the watchdog. A break address of
// 0 needs no test of its own: R15 = 0 lies in the BIOS.
inline bool needs_full_check(const gba::GbaBus* bus, uint32_t pc) {
  return pc <= kBiosLast || pc == g_runtime_break_pc || bus == nullptr || bus->io.halted ||
         (g_runtime_vblank_starts != g_runtime_yielded_vblank_start && g_vblank_yield_maybe_on) ||
         gbavantro::machine::g_session_execution || g_frame_present_quit || g_runtime_unwind_request || g_runtime_force_interp_hook != nullptr ||
         gbavantro::g_hang_watchdog_wants_checks;
}

}  // namespace

// Runs before every guest instruction; almost always the answer is no, given without a stack
// frame. Every condition is read where it lives, since tests, the debug server and the run
// loop change them directly.
extern "C" bool runtime_should_yield(void) {
  if (needs_full_check(gbavantro::machine::g_active_bus, g_cpu.R[15])) [[unlikely]] {
    return should_yield_slow();
  }
  return false;
}

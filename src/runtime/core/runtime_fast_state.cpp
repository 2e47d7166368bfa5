// The state the inline fast paths of translated families read. It lives in the core so that a
// family links without the hardware model; with no machine published every gate is shut (null
// tables, a constant true behind the halt and BIOS flags) and every call goes out of line. The
// machine runtime opens the gates when it publishes a machine.
//
// The yield check's inputs that tests, the debug server and the run loop write directly are
// defined here too, so the inline check reads them where they live.
#include "runtime/core/runtime_arm.h"

namespace {
// Read through g_runtime_halt_flag and g_runtime_bios_readable while no machine is published:
// a halt the inline yield cannot rule out, a BIOS the inline read cannot rule out.
const bool kShutGate = true;
// Read through g_runtime_write_observer_slot while no machine is published: an observer the
// inline write cannot rule out.
const void* const kShutObserver = &kShutGate;
}  // namespace

const uint8_t* g_runtime_read_pages[RUNTIME_PAGE_COUNT] = {};
const uint8_t* g_runtime_access_cost = nullptr;
const uint8_t* g_runtime_io_regs = nullptr;
const bool* g_runtime_halt_flag = &kShutGate;
const bool* g_runtime_bios_readable = &kShutGate;
const void* g_runtime_write_observer_slot = &kShutObserver;
int64_t g_runtime_event_budget = 0;  // 0: the first tick catches up and computes the horizon
uint64_t g_runtime_pending_cycles = 0;
bool g_runtime_tick_plain = false;
bool g_runtime_session_execution = false;
bool g_runtime_watchdog_checks = true;
uint64_t g_runtime_yielded_vblank_start = 0;

uint32_t g_runtime_shadow_tick = 0;
uint64_t g_idle_disturb_epoch = 0;
uint32_t g_runtime_break_pc = 0;
bool g_frame_present_quit = false;
bool g_runtime_unwind_request = false;
uint64_t g_runtime_requested_unwinds = 0;
uint32_t g_runtime_unwind_request_depth = 0;

namespace gbavantro::fast_state {

const bool* shut_gate() { return &kShutGate; }
const void* shut_observer() { return &kShutObserver; }

}  // namespace gbavantro::fast_state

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
uint64_t g_runtime_yielded_vblank_start = 0;

// The gate word: the flags the inline tick and yield check test, in one aligned block so each
// check tests them with one load. Each flag keeps its own name, defined below as a symbol at its
// byte, so every writer (the runtime, the runner, tests, the debug server) goes on using the name
// it knows. Byte layout in runtime_fast.h (RUNTIME_GATE_*); the watchdog starts wanting every
// check, as before any machine runs, and no tick is plain before the clock has looked.
alignas(16) uint8_t g_runtime_gate_word[RUNTIME_GATE_BYTES] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
static_assert(RUNTIME_GATE_WATCHDOG == 8, "the initialiser above sets the watchdog byte");

// name, type, size, at: offsets as RUNTIME_GATE_* give them.
asm(".globl g_runtime_tick_plain\n.type g_runtime_tick_plain, @object\n"
    ".size g_runtime_tick_plain, 1\n.set g_runtime_tick_plain, g_runtime_gate_word + 0\n"
    ".globl g_runtime_session_execution\n.type g_runtime_session_execution, @object\n"
    ".size g_runtime_session_execution, 1\n.set g_runtime_session_execution, g_runtime_gate_word + 1\n"
    ".globl g_frame_present_quit\n.type g_frame_present_quit, @object\n"
    ".size g_frame_present_quit, 1\n.set g_frame_present_quit, g_runtime_gate_word + 2\n"
    ".globl g_runtime_unwind_request\n.type g_runtime_unwind_request, @object\n"
    ".size g_runtime_unwind_request, 1\n.set g_runtime_unwind_request, g_runtime_gate_word + 3\n"
    ".globl g_runtime_shadow_tick\n.type g_runtime_shadow_tick, @object\n"
    ".size g_runtime_shadow_tick, 4\n.set g_runtime_shadow_tick, g_runtime_gate_word + 4\n"
    ".globl g_runtime_watchdog_checks\n.type g_runtime_watchdog_checks, @object\n"
    ".size g_runtime_watchdog_checks, 1\n.set g_runtime_watchdog_checks, g_runtime_gate_word + 8\n");
static_assert(RUNTIME_GATE_TICK_PLAIN == 0 && RUNTIME_GATE_SESSION == 1 && RUNTIME_GATE_PRESENT_QUIT == 2 &&
                  RUNTIME_GATE_UNWIND == 3 && RUNTIME_GATE_SHADOW_TICK == 4,
              "the symbols above sit at these bytes");
static_assert(RUNTIME_GATE_YIELD_WORD + 8u <= RUNTIME_GATE_BYTES && RUNTIME_GATE_WATCHDOG < RUNTIME_GATE_YIELD_WORD + 8u,
              "the yield word lies inside the block and covers the watchdog byte");

uint64_t g_idle_disturb_epoch = 0;
uint32_t g_runtime_break_pc = 0;
uint64_t g_runtime_requested_unwinds = 0;
uint32_t g_runtime_unwind_request_depth = 0;

namespace gbavantro::fast_state {

const bool* shut_gate() { return &kShutGate; }
const void* shut_observer() { return &kShutObserver; }

}  // namespace gbavantro::fast_state

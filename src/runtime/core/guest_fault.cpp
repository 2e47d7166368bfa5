// Guest faults end the run through the normal shutdown instead of aborting the process: the
// battery save is flushed, the final status lines are printed and the exit code says 1.
#include <cstdio>

#include "runtime/core/runtime_arm.h"

// Weak here: the quit flag lives with the machine's fast state, which tests of the runtime core
// supply in their own way or not at all; every program that runs guest code links it.
extern "C" bool g_frame_present_quit __attribute__((weak));

namespace {

bool g_guest_fault = false;
// The first fault's line: the one that ended the run, reported by the debug server too.
char g_guest_fault_line[256] = "";

}  // namespace

extern "C" {

void runtime_end_run_on_guest_fault(const char* line) {
  if (!g_guest_fault) {
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    std::snprintf(g_guest_fault_line, sizeof g_guest_fault_line, "%s", line);
  }
  g_guest_fault = true;
  // Every yield check now answers yes: translated frames return one after another to the loop.
  if (&g_frame_present_quit != nullptr) g_frame_present_quit = true;
}

bool runtime_guest_fault_pending(void) { return g_guest_fault; }

const char* runtime_guest_fault_line(void) { return g_guest_fault ? g_guest_fault_line : ""; }

void runtime_clear_guest_fault(void) {
  g_guest_fault = false;
  g_guest_fault_line[0] = '\0';
}

}  // extern "C"

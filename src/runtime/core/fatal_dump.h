// Fatal runtime stops: the caller prints its message, then the newest trace events go to
// stderr and the process aborts, so a failing run ends exactly where it went wrong.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/runtime_arm.h"

namespace gbavantro {

constexpr std::uint32_t kFatalDumpEvents = 96;   // most fatal stops
constexpr std::uint32_t kDeepDumpEvents = 160;   // stops whose cause may lie further back

[[noreturn]] inline void abort_after_trace_dump(std::uint32_t events) {
  std::fflush(stderr);
  runtime_trace_dump_recent(events);
  std::fflush(stderr);
  std::abort();
}

}  // namespace gbavantro

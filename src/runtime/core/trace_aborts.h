// Abort switches of the event trace: a run stops, with the recent events printed, at the
// first event that matches a condition armed by an environment switch.
#pragma once

#include "runtime/core/runtime_arm.h"

namespace gbavantro {

// Checks one just-recorded event; aborts the process when an armed condition matches.
void check_trace_aborts(const RuntimeTraceEntry& event);

}  // namespace gbavantro

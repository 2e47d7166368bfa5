// The hang dump: machine state to stderr and "hang_dump.log", the newest instruction
// footprints to "hang_fp_tail.csv" and the trace ring to "hang_trace.csv", all in the working
// folder. Nothing happens while no bus is published.
#pragma once

namespace gbavantro {

void dump_hang_state(const char* reason);

}  // namespace gbavantro

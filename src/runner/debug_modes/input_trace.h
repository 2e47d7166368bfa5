// Input traces: the effective key state of a window run recorded as text, and a recorded trace
// replayed into a later run so the guest sees the same keys on the same frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/services/run_services.h"

namespace gbavantro {

struct GameSession;

// One data line "frame,0xKEYS" (trailing text ignored); nullopt when it does not parse or
// the keys exceed 10 bits.
std::optional<ReplayEvent> parse_trace_line(std::string_view line);

struct TraceParse {
  std::vector<ReplayEvent> events;
  std::optional<std::string> bad_line;  // the first refused line
};
// Skips empty and '#' lines; refuses a line that does not parse or whose frame falls.
TraceParse parse_input_trace(std::string_view text);

// Start-up checks before anything is opened for writing: the two variables together, and the
// replay file. False: the refusal was printed and the run ends with exit code 1.
bool start_input_replay(GameSession& s);
// Opens the recording (after every start-up check that can refuse the run). False: as above.
bool start_input_recording(GameSession& s);
// The end of the recording, put in place; false when a write or the end failed (reported).
bool stop_input_recording(GameSession& s);

// Host pump: a line when the effective key state changed (the first pump always writes one).
void record_input(GameSession& s);
// Before the first slice, after every slice and in the present hook.
void apply_input_replay(GameSession& s);

}  // namespace gbavantro

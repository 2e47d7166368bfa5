// The launcher's translation hook for test builds: it records every text the views ask for,
// frame by frame, in the process and, when GBAVANTRO_TEST_TEXT_LOG names a file, in that file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text_log {

// Starts a new frame's record (and writes a frame marker line to the log file).
void begin_frame();
// The texts asked for since the last begin_frame, in order.
const std::vector<std::string>& frame_texts();
bool seen(std::string_view text);

}  // namespace text_log

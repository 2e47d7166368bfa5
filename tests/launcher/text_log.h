// The launcher's translation hook for test builds: it records every text the views ask for,
// frame by frame, in the process and, when GBAVANTRO_TEST_TEXT_LOG names a file, in that file.
//
// The file holds, per frame, after a "--- frame N" line:
//   <text>                  a label the views translated
//   @ x0 y0 x1 y1 <text>    where the item drawn with that label lies, in window pixels
//                           (what a test clicks with xdotool): the first item after the
//                           label that shows text, in the label's window and frame. For a
//                           button that is the button; for a name drawn as text before an
//                           unlabelled button (a key slot) it is the name's text. A label no
//                           such item follows (a tooltip not shown) has none
//   = <text>                what the frame rendered, labels and values alike, one screen row
//                           of items per line (items of one row are joined by a space)
//   # texture <name> <w> <h>
//                           a texture of the frame loop's artwork table as loaded (or "-" for
//                           one that is absent), in load order; written once, in the first frame
//   # image <name> x0 y0 x1 y1
//                           where the frame drew an artwork texture, in window pixels
//
// When GBAVANTRO_TEST_FRAME_LOG names a file, that file gets one line per frame, "N <ms>": the
// frame's number and when it began drawing (the monotonic clock, in milliseconds), so a test can
// read how long the window went without drawing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text_log {

struct ItemRect {
  std::string label;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Starts a new frame's record (and writes a frame marker line to the log file).
void begin_frame();
// The texts asked for since the last begin_frame, in order.
const std::vector<std::string>& frame_texts();
bool seen(std::string_view text);
// The rows rendered since the last begin_frame (labels and values).
const std::vector<std::string>& rendered_rows();
// True when some rendered row of this frame contains `text`.
bool shown(std::string_view text);
// Rectangles of the items drawn with translated labels since the last begin_frame.
const std::vector<ItemRect>& item_rects();
const ItemRect* rect_of(std::string_view label);

}  // namespace text_log

// Window control of every pixel of a line: window 0, window 1, the object window, outside.
//
// The edges wrap as the console's do: a window whose right edge is left of its left edge covers
// left..239 and 0..right-1, one whose bottom is above its top covers top..159 and 0..bottom-1.
// An edge past the screen (right > 240, bottom > 160) reaches the screen's end.
#include <algorithm>
#include <cstring>

#include "gba/ppu/gba_ppu_compositor.h"
#include "gba/ppu/gba_ppu_passes.h"

namespace gba::ppu_line {

namespace {

constexpr unsigned kEdgeHighShift = 8;  // WINnH / WINnV: first edge in bits 8-15
constexpr std::uint16_t kEdgeMask = 0xFF;
constexpr unsigned kWinInWin1Shift = 8;
constexpr unsigned kWinOutObjShift = 8;

// One edge pair: [first, second) when first <= second, else the two wrapped pieces.
struct Edges {
  std::int32_t first;
  std::int32_t second;  // exclusive
  bool contains(std::int32_t v) const {
    return first <= second ? v >= first && v < second : v >= first || v < second;
  }
};

Edges edges_of(std::uint16_t reg) {
  return Edges{(reg >> kEdgeHighShift) & kEdgeMask, reg & kEdgeMask};
}

// Lines of the extended view above the screen are negative and lie in no window.
bool window_on_line(std::uint16_t winv, std::int32_t line) {
  return line >= 0 && edges_of(winv).contains(line);
}

struct Span {
  std::uint32_t left;
  std::uint32_t right;  // exclusive
};

// The window's columns as up to two spans inside the screen; returns how many.
std::uint32_t window_spans(std::uint16_t winh, Span* spans) {
  const Edges e = edges_of(winh);
  const auto width = static_cast<std::int32_t>(kScreenWidth);
  const auto left = static_cast<std::uint32_t>(std::min(e.first, width));
  const auto right = static_cast<std::uint32_t>(std::min(e.second, width));
  if (e.first <= e.second) {
    spans[0] = Span{left, right};
    return 1;
  }
  spans[0] = Span{0, right};
  spans[1] = Span{left, kScreenWidth};
  return 2;
}

bool in_window_columns(std::uint16_t winh, std::int32_t x) {
  return x >= 0 && x < static_cast<std::int32_t>(kScreenWidth) && edges_of(winh).contains(x);
}

// Paints the window's columns of control with value, leaving pixels an earlier
// (higher-ranked) window already claimed.
void paint(std::uint8_t* control, bool* claimed, std::uint16_t winh, std::uint8_t value) {
  Span spans[2];
  const std::uint32_t count = window_spans(winh, spans);
  for (std::uint32_t i = 0; i < count; ++i) {
    for (std::uint32_t x = spans[i].left; x < spans[i].right; ++x) {
      if (!claimed[x]) {
        control[x] = value;
        claimed[x] = true;
      }
    }
  }
}

}  // namespace

void compute_window_controls(const LineInput& in, LineLayers& layers) {
  const bool obj_window = (in.dispcnt & video::kDispcntObjWinEnable) != 0;
  native_window_controls(in, static_cast<std::int32_t>(in.line),
                         obj_window ? layers.obj_window : nullptr, layers.control);
}

void native_window_controls(const LineInput& in, std::int32_t line, const bool* obj_window,
                            std::uint8_t* control) {
  if ((in.dispcnt & video::kDispcntAnyWindow) == 0) {
    std::memset(control, video::kWinAllEnabled, kScreenWidth);
    return;
  }
  const std::uint16_t winin = in.reg(video::WININ);
  const std::uint16_t winout = in.reg(video::WINOUT);
  const auto outside = static_cast<std::uint8_t>(winout & video::kWinControlMask);
  const auto obj_inside =
      static_cast<std::uint8_t>((winout >> kWinOutObjShift) & video::kWinControlMask);

  bool claimed[kScreenWidth] = {};
  if ((in.dispcnt & video::kDispcntWin0Enable) != 0 &&
      window_on_line(in.reg(video::WIN0V), line)) {
    paint(control, claimed, in.reg(video::WIN0H),
          static_cast<std::uint8_t>(winin & video::kWinControlMask));
  }
  if ((in.dispcnt & video::kDispcntWin1Enable) != 0 &&
      window_on_line(in.reg(video::WIN1V), line)) {
    paint(control, claimed, in.reg(video::WIN1H),
          static_cast<std::uint8_t>((winin >> kWinInWin1Shift) & video::kWinControlMask));
  }
  for (std::uint32_t x = 0; x < kScreenWidth; ++x) {
    if (!claimed[x]) {
      control[x] = obj_window != nullptr && obj_window[x] ? obj_inside : outside;
    }
  }
}

std::uint8_t window_control_at(const LineInput& in, std::int32_t x, std::int32_t y) {
  if ((in.dispcnt & video::kDispcntAnyWindow) == 0) {
    return video::kWinAllEnabled;
  }
  const std::uint16_t winin = in.reg(video::WININ);
  if ((in.dispcnt & video::kDispcntWin0Enable) != 0 && window_on_line(in.reg(video::WIN0V), y) &&
      in_window_columns(in.reg(video::WIN0H), x)) {
    return static_cast<std::uint8_t>(winin & video::kWinControlMask);
  }
  if ((in.dispcnt & video::kDispcntWin1Enable) != 0 && window_on_line(in.reg(video::WIN1V), y) &&
      in_window_columns(in.reg(video::WIN1H), x)) {
    return static_cast<std::uint8_t>((winin >> kWinInWin1Shift) & video::kWinControlMask);
  }
  return static_cast<std::uint8_t>(in.reg(video::WINOUT) & video::kWinControlMask);
}

}  // namespace gba::ppu_line

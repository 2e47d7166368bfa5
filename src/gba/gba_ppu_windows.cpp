// Window control of every pixel of a line: window 0, window 1, the object window, outside.
//
// The edges follow this model's own rule, not the hardware's wrap-around: a window whose bottom
// is above its top covers only top..159 (not also 0..bottom), and one whose right edge is left
// of its left edge covers left..239. Pictures are checked against this rule (the window tests
// pin it); do not turn it into the hardware's wrap.
#include <cstring>

#include "gba/gba_ppu_compositor.h"
#include "gba/gba_ppu_passes.h"

namespace gba::ppu_line {

namespace {

constexpr unsigned kEdgeHighShift = 8;  // WINnH / WINnV: first edge in bits 8-15
constexpr std::uint16_t kEdgeMask = 0xFF;
constexpr unsigned kWinInWin1Shift = 8;
constexpr unsigned kWinOutObjShift = 8;

struct Span {
  std::uint32_t left;
  std::uint32_t right;  // exclusive
};

// Lines of the extended view above the screen are negative and lie in no window.
bool window_on_line(std::uint16_t winv, std::int32_t line) {
  const std::int32_t top = (winv >> kEdgeHighShift) & kEdgeMask;
  const std::int32_t bottom = winv & kEdgeMask;
  return line >= top &&
         (bottom > static_cast<std::int32_t>(kScreenHeight) || bottom < top || line < bottom);
}

bool in_span(Span span, std::int32_t x) {
  return x >= static_cast<std::int32_t>(span.left) && x < static_cast<std::int32_t>(span.right);
}

Span window_span(std::uint16_t winh) {
  const std::uint32_t left = (winh >> kEdgeHighShift) & kEdgeMask;
  std::uint32_t right = winh & kEdgeMask;
  if (right > kScreenWidth || right < left) {
    right = kScreenWidth;
  }
  return Span{left, right};
}

// Paints [span) of control with value, leaving pixels an earlier (higher-ranked) window
// already claimed.
void paint(std::uint8_t* control, bool* claimed, Span span, std::uint8_t value) {
  for (std::uint32_t x = span.left; x < span.right; ++x) {
    if (!claimed[x]) {
      control[x] = value;
      claimed[x] = true;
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
    paint(control, claimed, window_span(in.reg(video::WIN0H)),
          static_cast<std::uint8_t>(winin & video::kWinControlMask));
  }
  if ((in.dispcnt & video::kDispcntWin1Enable) != 0 &&
      window_on_line(in.reg(video::WIN1V), line)) {
    paint(control, claimed, window_span(in.reg(video::WIN1H)),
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
      in_span(window_span(in.reg(video::WIN0H)), x)) {
    return static_cast<std::uint8_t>(winin & video::kWinControlMask);
  }
  if ((in.dispcnt & video::kDispcntWin1Enable) != 0 && window_on_line(in.reg(video::WIN1V), y) &&
      in_span(window_span(in.reg(video::WIN1H)), x)) {
    return static_cast<std::uint8_t>((winin >> kWinInWin1Shift) & video::kWinControlMask);
  }
  return static_cast<std::uint8_t>(in.reg(video::WINOUT) & video::kWinControlMask);
}

}  // namespace gba::ppu_line

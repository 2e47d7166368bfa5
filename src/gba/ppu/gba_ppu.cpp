// Picture processor lifecycle and timing: construction, reset, the dot/line/frame counter and
// the view margins.
#include "gba/ppu/gba_ppu.h"

#include <algorithm>
#include <cstring>

#include "gba/ppu/gba_ppu_foreign.h"

namespace gba {

namespace {

constexpr std::uint8_t kResetFill = 0xFF;  // a reset frame shows white

void clear_latch(AffineReferenceLatch& latch) { latch = AffineReferenceLatch{}; }

}  // namespace

// Both buffers are allocated once at kMaxFrameBytes; changing the margins later resizes nothing.
GbaPpu::GbaPpu() : working_frame(kMaxFrameBytes, 0), latched_frame(kMaxFrameBytes, 0) {}

GbaPpu::~GbaPpu() = default;

// The view margins and the observer are left alone, so they survive a reset.
void GbaPpu::reset() {
  foreign_presentation_internal::clear();
  line = 0;
  dot = 0;
  cycle_remainder = 0;
  vcount = 0;
  frame_count = 0;
  frame_latched = false;
  clear_latch(bg2_latch);
  clear_latch(bg3_latch);
  std::fill(working_frame.begin(), working_frame.end(), kResetFill);
  std::fill(latched_frame.begin(), latched_frame.end(), kResetFill);
}

// One call may span several lines: hblank_count adds up every HBlank entered, while hblank_line
// keeps only the last and the other events are plain flags.
PpuTickResult GbaPpu::tick(std::uint32_t cycles, std::uint16_t vcount_compare) {
  PpuTickResult result;
  // Cycles short of a whole dot carry over between calls. At 4 cycles a dot, a remainder of 3 plus
  // 6 new cycles makes two dots and leaves 1.
  std::uint32_t budget = cycle_remainder + cycles;
  // Whole dots only; between the two events of a line (HBlank start, line end) dots are
  // taken in one step rather than one at a time.
  while (budget >= kCyclesPerDot) {
    // Taken before dot moves, so HBlank is reported only by the step that reaches the boundary,
    // not by later steps inside HBlank.
    const bool drawing = dot < kHblankStartDot;
    const std::uint32_t boundary = drawing ? kHblankStartDot : kDotsPerLine;
    // Both operands are at least 1 here, so each turn makes progress and never jumps over an
    // event.
    const std::uint32_t step = std::min(budget / kCyclesPerDot, boundary - dot);
    budget -= step * kCyclesPerDot;
    dot += step;
    if (drawing && dot == kHblankStartDot) {
      result.hblank_entered = 1;
      result.hblank_count += 1;
      result.hblank_line = line;
    }
    if (dot < kDotsPerLine) {
      continue;
    }
    dot = 0;
    const std::uint32_t next = line + 1;
    if (next > kLastLine) {
      result.frame_wrapped = 1;
      frame_count += 1;
      vcount = 0;
      line = 0;
    } else {
      vcount = static_cast<std::uint16_t>(next);
      // line still holds the line just finished, so VBlank is flagged once a frame, on leaving the
      // last visible line.
      if (line == kLastVisibleLine) {
        result.vblank_started = 1;
      }
      line = next;
    }
    if (vcount_compare == static_cast<std::uint16_t>(line)) {
      result.vcount_matched = 1;
    }
  }
  cycle_remainder = budget;
  return result;
}

std::uint32_t GbaPpu::cycles_until_next_event() const {
  const std::uint32_t target = dot < kHblankStartDot ? kCyclesPerDot * (kHblankStartDot - dot)
                                                     : kCyclesPerDot * (kDotsPerLine - dot);
  // Cycles already carried shorten the wait: a target of 40 with a remainder of 3 gives 37. The
  // floor of 1 keeps a caller from stepping by zero.
  return cycle_remainder >= target ? 1 : target - cycle_remainder;
}

// Only marks the coordinate as written; backgrounds other than 2 and 3 are ignored.
void GbaPpu::note_affine_reference_write(std::uint32_t bg, bool y) {
  AffineReferenceLatch* latch = bg == 2 ? &bg2_latch : bg == 3 ? &bg3_latch : nullptr;
  if (latch == nullptr) {
    return;
  }
  (y ? latch->y_written : latch->x_written) = true;
}

void GbaPpu::set_view_margins(std::uint32_t left, std::uint32_t right, std::uint32_t top,
                              std::uint32_t bottom) {
  // Clamped before the comparison, so an oversized request that ends up at the current margins
  // keeps the latched frame.
  left = std::min(left, kMaxMarginX);
  right = std::min(right, kMaxMarginX);
  top = std::min(top, kMaxMarginY);
  bottom = std::min(bottom, kMaxMarginY);
  if (left != margin_left || right != margin_right || top != margin_top ||
      bottom != margin_bottom) {
    // The latched pixels were laid out for the old view size, so they stop counting as a frame
    // until the next latch.
    frame_latched = false;
  }
  margin_left = left;
  margin_right = right;
  margin_top = top;
  margin_bottom = bottom;
}

void GbaPpu::mark_framebuffer_latched() {
  // Copies only the current view; bytes beyond it in latched_frame keep older contents.
  const std::size_t bytes = std::size_t{view_width()} * view_height() * kBytesPerPixel;
  std::memcpy(latched_frame.data(), working_frame.data(), bytes);
  // Set before the observer is called, so the callback already finds the new frame in place.
  frame_latched = true;
  if (observer != nullptr) {
    observer->on_frame_latched();
  }
}

}  // namespace gba

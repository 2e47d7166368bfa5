// Line and frame rendering of the picture processor: the affine reference latches applied to a
// copy of the display registers, and the choice between the native and the extended compositor.
#include <cstring>

#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/gba_ppu_compositor.h"
#include "gba/ppu/gba_ppu_line.h"
#include "gba/ppu/gba_ppu_regs.h"
#include "gba/ppu/wide/gba_ppu_wide.h"

namespace gba {

namespace {

constexpr std::uint32_t kReferenceMask = 0x0FFFFFFF;  // 28 significant bits

struct AffineRegs {
  std::uint32_t pb;
  std::uint32_t pd;
  std::uint32_t x;
  std::uint32_t y;
};
constexpr AffineRegs kBg2Regs{video::BG2PB, video::BG2PD, video::BG2X, video::BG2Y};
constexpr AffineRegs kBg3Regs{video::BG3PB, video::BG3PD, video::BG3X, video::BG3Y};

void store32(std::uint8_t* p, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// Replaces the reference words of the local register block by the latched internal reference
// point, expressed so that the compositor's "register + line * PB" lands exactly on it.
void apply_latch(AffineReferenceLatch& latch, const AffineRegs& at, std::uint32_t line,
                 std::uint8_t* regs) {
  using ppu_line::load16;
  using ppu_line::load32;
  const std::int32_t x = ppu_line::sign_extend28(load32(regs + at.x));
  const std::int32_t y = ppu_line::sign_extend28(load32(regs + at.y));
  const auto pb = static_cast<std::uint32_t>(static_cast<std::int16_t>(load16(regs + at.pb)));
  const auto pd = static_cast<std::uint32_t>(static_cast<std::int16_t>(load16(regs + at.pd)));
  if (line == 0) {
    latch.ref_x = x;
    latch.ref_y = y;
    latch.x_valid = true;
    latch.y_valid = true;
  } else {
    if (!latch.x_valid || latch.x_written) {
      latch.ref_x = x;
      latch.x_valid = true;
    }
    if (!latch.y_valid || latch.y_written) {
      latch.ref_y = y;
      latch.y_valid = true;
    }
  }
  latch.x_written = false;
  latch.y_written = false;
  const auto signed_line = static_cast<std::int32_t>(line);
  // Lines that were never rendered still advanced the hardware's internal point.
  if (latch.last_line >= 0 && latch.last_line + 1 < signed_line) {
    const auto skipped = static_cast<std::uint32_t>(signed_line - latch.last_line - 1);
    latch.ref_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(latch.ref_x) + skipped * pb);
    latch.ref_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(latch.ref_y) + skipped * pd);
  }
  latch.last_line = signed_line;
  store32(regs + at.x, (static_cast<std::uint32_t>(latch.ref_x) - line * pb) & kReferenceMask);
  store32(regs + at.y, (static_cast<std::uint32_t>(latch.ref_y) - line * pd) & kReferenceMask);
  latch.ref_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(latch.ref_x) + pb);
  latch.ref_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(latch.ref_y) + pd);
}

}  // namespace

void GbaPpu::render_scanline(std::uint32_t line_number, std::uint16_t dispcnt,
                             const std::uint8_t* io, const std::uint8_t* vram,
                             const std::uint8_t* oam, const std::uint8_t* pal) {
  if (observer != nullptr) {
    observer->on_scanline(*this, line_number, dispcnt, io, vram, oam, pal);
  }
  // Only the display registers are needed; the rest of the I/O image is never read.
  std::uint8_t regs[video::kDisplayRegsSize];
  std::memcpy(regs, io, sizeof regs);
  apply_latch(bg2_latch, kBg2Regs, line_number, regs);
  apply_latch(bg3_latch, kBg3Regs, line_number, regs);

  if (!has_margins()) {
    render_scanline_internal(working_frame.data(), line_number, dispcnt, regs, vram, oam, pal);
    return;
  }
  if (line_number > kLastVisibleLine) {
    return;  // as natively: only visible lines are drawn, and no row outside the view is touched
  }
  const std::uint32_t width = view_width();
  if (line_number == 0 && (margin_top != 0 || margin_bottom != 0)) {
    // Margin lines have no hardware timing of their own: draw them all with line 0.
    const auto first = -static_cast<std::int32_t>(margin_top);
    const auto last = static_cast<std::int32_t>(kLastVisibleLine + margin_bottom);
    for (std::int32_t l = first; l <= last; ++l) {
      if (l < 0 || l > static_cast<std::int32_t>(kLastVisibleLine)) {
        render_scanline_wide(working_frame.data(), l, dispcnt, io, vram, oam, pal, width,
                             margin_left, margin_top);
      }
    }
  }
  render_scanline_wide(working_frame.data(), static_cast<std::int32_t>(line_number), dispcnt,
                       regs, vram, oam, pal, width, margin_left, margin_top);
}

void GbaPpu::render(std::uint8_t* out, std::uint16_t dispcnt, const std::uint8_t* io,
                    const std::uint8_t* vram, const std::uint8_t* oam,
                    const std::uint8_t* pal) const {
  if (!has_margins()) {
    for (std::uint32_t l = 0; l < kScreenHeight; ++l) {
      render_scanline_internal(out, l, dispcnt, io, vram, oam, pal);
    }
    return;
  }
  const auto first = -static_cast<std::int32_t>(margin_top);
  const auto last = static_cast<std::int32_t>(kLastVisibleLine + margin_bottom);
  for (std::int32_t l = first; l <= last; ++l) {
    render_scanline_wide(out, l, dispcnt, io, vram, oam, pal, view_width(), margin_left,
                         margin_top);
  }
}

void GbaPpu::latch_framebuffer(std::uint16_t dispcnt, const std::uint8_t* io,
                               const std::uint8_t* vram, const std::uint8_t* oam,
                               const std::uint8_t* pal) {
  render(working_frame.data(), dispcnt, io, vram, oam, pal);
  mark_framebuffer_latched();
}

void GbaPpu::render_presentation_scanline(const GbaPpu& source, std::uint32_t line_number,
                                          std::uint16_t dispcnt, const std::uint8_t* io,
                                          const std::uint8_t* vram, const std::uint8_t* oam,
                                          const std::uint8_t* pal) {
  bg2_latch = source.bg2_latch;
  bg3_latch = source.bg3_latch;
  render_scanline(line_number, dispcnt, io, vram, oam, pal);
}

}  // namespace gba

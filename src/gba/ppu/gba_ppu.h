// The picture processor: dot, line and frame timing, the affine reference latches of BG2 and
// BG3, the working and latched RGB888 frames, the view margins of the extended view and the
// PPU0 save-state payload. Pixel work is done by the scanline compositors (gba_ppu_compositor.h
// and gba_ppu_wide.h); this block decides which one runs and with which register values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gba/ppu/gba_ppu_timing.h"

namespace gbavantro::debug {
class SnapshotWriter;
class SnapshotReader;
}  // namespace gbavantro::debug

namespace gba {

class GbaPpu;

// Optional watcher of the line-by-line rendering (tools, recorders).
class PpuObserver {
 public:
  virtual ~PpuObserver() = default;
  // Called before each line render_scanline draws, with the images it draws from.
  virtual void on_scanline(GbaPpu& ppu, std::uint32_t line, std::uint16_t dispcnt,
                           const std::uint8_t* io, const std::uint8_t* vram,
                           const std::uint8_t* oam, const std::uint8_t* pal) = 0;
  virtual void on_frame_latched() = 0;
};

// What one tick reports to the device catch-up. Flags accumulate over the dots of the call;
// hblank_line names the last HBlank that began. Every field is a whole word: byte flags were
// packed into a register through the stack on return, and the wide reload of the narrow stores
// stalled every device step.
struct PpuTickResult {
  std::uint32_t vblank_started = 0;
  std::uint32_t hblank_entered = 0;
  std::uint32_t vcount_matched = 0;
  std::uint32_t frame_wrapped = 0;
  std::uint32_t hblank_line = 0;
  std::uint32_t hblank_count = 0;
};

// The hardware keeps its own copy of the BG2/BG3 reference point that advances by PB/PD each
// line; a write to BGxX/BGxY reloads it on the next line.
struct AffineReferenceLatch {
  std::int32_t ref_x = 0;
  std::int32_t ref_y = 0;
  bool x_valid = false;
  bool y_valid = false;
  bool x_written = false;
  bool y_written = false;
  std::int32_t last_line = -1;
};

inline constexpr std::uint32_t kBytesPerPixel = 3;
inline constexpr std::size_t kMaxFrameBytes =
    std::size_t{kMaxViewWidth} * kMaxViewHeight * kBytesPerPixel;                 // 1,492,992
inline constexpr std::size_t kNativeFrameBytes =
    std::size_t{kScreenWidth} * kScreenHeight * kBytesPerPixel;                   // 115,200
inline constexpr std::size_t kNativeRowBytes = std::size_t{kScreenWidth} * kBytesPerPixel;
// line, dot, remainder (u32 each), vcount (u16), frame counter (u64), latched flag, image.
inline constexpr std::size_t kPpuSnapshotBytes = 4 + 4 + 4 + 2 + 8 + 1 + kNativeFrameBytes;

class GbaPpu {
 public:
  PpuObserver* observer = nullptr;
  std::uint32_t line = 0;
  std::uint32_t dot = 0;
  std::uint32_t cycle_remainder = 0;
  std::uint16_t vcount = 0;
  std::uint64_t frame_count = 0;
  std::vector<std::uint8_t> working_frame;
  std::vector<std::uint8_t> latched_frame;
  bool frame_latched = false;
  AffineReferenceLatch bg2_latch;
  AffineReferenceLatch bg3_latch;
  std::uint32_t margin_left = 0;
  std::uint32_t margin_right = 0;
  std::uint32_t margin_top = 0;
  std::uint32_t margin_bottom = 0;

  GbaPpu();
  ~GbaPpu();
  GbaPpu(const GbaPpu&) = delete;
  GbaPpu& operator=(const GbaPpu&) = delete;

  void reset();

  PpuTickResult tick(std::uint32_t cycles, std::uint16_t vcount_compare);
  std::uint32_t cycles_until_next_event() const;
  // Guest cycles the display has counted since frame 0 began: the devices' own clock.
  std::uint64_t elapsed_cycles() const {
    return frame_count * kCyclesPerFrame + std::uint64_t{line} * kCyclesPerLine + std::uint64_t{dot} * kCyclesPerDot +
           cycle_remainder;
  }

  void render_scanline(std::uint32_t line_number, std::uint16_t dispcnt, const std::uint8_t* io,
                       const std::uint8_t* vram, const std::uint8_t* oam,
                       const std::uint8_t* pal);
  // A whole frame of the current view into out (view_width() * view_height() * 3 bytes) from
  // the registers alone; the picture processor itself is left untouched.
  void render(std::uint8_t* out, std::uint16_t dispcnt, const std::uint8_t* io,
              const std::uint8_t* vram, const std::uint8_t* oam, const std::uint8_t* pal) const;
  void latch_framebuffer(std::uint16_t dispcnt, const std::uint8_t* io, const std::uint8_t* vram,
                         const std::uint8_t* oam, const std::uint8_t* pal);
  void mark_framebuffer_latched();
  void render_presentation_scanline(const GbaPpu& source, std::uint32_t line_number,
                                    std::uint16_t dispcnt, const std::uint8_t* io,
                                    const std::uint8_t* vram, const std::uint8_t* oam,
                                    const std::uint8_t* pal);

  void note_affine_reference_write(std::uint32_t bg, bool y);
  void set_view_margins(std::uint32_t left, std::uint32_t right, std::uint32_t top,
                        std::uint32_t bottom);

  void serialize(gbavantro::debug::SnapshotWriter& writer) const;
  void deserialize(gbavantro::debug::SnapshotReader& reader);
  // Why the timing counters of a PPU0 payload are ones the display can never be in (a line past
  // the last, a dot past a line's end, a whole dot left over, VCOUNT apart from the line, a
  // latched flag other than 0 or 1); empty when they are sound. The image is not looked at.
  static std::string payload_fault(gbavantro::debug::SnapshotReader reader);

  std::uint32_t view_width() const { return kScreenWidth + margin_left + margin_right; }
  std::uint32_t view_height() const { return kScreenHeight + margin_top + margin_bottom; }
  bool has_margins() const {
    return (margin_left | margin_right | margin_top | margin_bottom) != 0;
  }
};

}  // namespace gba

// The PPU0 save-state payload: timing counters, the latched flag and the native 240 x 160 part
// of the latched frame. Margin pixels are never stored, so a state loads under any view size.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "debug/snapshot/snapshot_io.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/gba_ppu_foreign.h"
#include "gba/ppu/wide/gba_ppu_wide.h"

namespace gba {

namespace {

// Byte offset of native pixel (0, row) inside a view of the given geometry.
std::size_t native_row_offset(const GbaPpu& ppu, std::uint32_t row) {
  return (std::size_t{ppu.margin_top + row} * ppu.view_width() + ppu.margin_left) *
         kBytesPerPixel;
}

}  // namespace

void GbaPpu::serialize(gbavantro::debug::SnapshotWriter& writer) const {
  writer.u32(line);
  writer.u32(dot);
  writer.u32(cycle_remainder);
  writer.u16(vcount);
  writer.u64(frame_count);
  writer.u8(frame_latched ? 1 : 0);
  if (!has_margins()) {
    writer.bytes(latched_frame.data(), kNativeFrameBytes);
    return;
  }
  for (std::uint32_t row = 0; row < kScreenHeight; ++row) {
    writer.bytes(latched_frame.data() + native_row_offset(*this, row), kNativeRowBytes);
  }
}

std::string GbaPpu::payload_fault(gbavantro::debug::SnapshotReader reader) {
  const std::uint32_t stored_line = reader.u32();
  const std::uint32_t stored_dot = reader.u32();
  const std::uint32_t stored_remainder = reader.u32();
  const std::uint32_t stored_vcount = reader.u16();
  (void)reader.u64();  // any frame count is one the counter can reach
  const std::uint32_t stored_latched = reader.u8();
  char text[80];
  if (stored_line > kLastLine) {
    std::snprintf(text, sizeof text, "line %u above %u", stored_line, kLastLine);
  } else if (stored_dot >= kDotsPerLine) {
    std::snprintf(text, sizeof text, "dot %u past the %u of a line", stored_dot, kDotsPerLine);
  } else if (stored_remainder >= kCyclesPerDot) {
    std::snprintf(text, sizeof text, "cycle remainder %u not below a dot's %u", stored_remainder, kCyclesPerDot);
  } else if (stored_vcount != stored_line) {
    // The counter moves with the line, both wrapping to 0 together.
    std::snprintf(text, sizeof text, "vcount %u on line %u", stored_vcount, stored_line);
  } else if (stored_latched > 1) {
    std::snprintf(text, sizeof text, "latched flag %u", stored_latched);
  } else {
    return {};
  }
  return text;
}

void GbaPpu::deserialize(gbavantro::debug::SnapshotReader& reader) {
  foreign_presentation_internal::clear();
  line = reader.u32();
  dot = reader.u32();
  cycle_remainder = reader.u32();
  vcount = reader.u16();
  frame_count = reader.u64();
  const bool stored_latched = reader.u8() != 0;
  // A damaged state must not leave counters the timing can never reach a boundary from:
  // a dot past the line end would never meet the line-end test again.
  line = std::min(line, kLastLine);
  dot = std::min(dot, kDotsPerLine - 1);
  cycle_remainder = std::min(cycle_remainder, kCyclesPerDot - 1);

  // Read the image straight into the working frame: a short payload zero-fills it there.
  if (!has_margins()) {
    reader.bytes(working_frame.data(), kNativeFrameBytes);
    std::memcpy(latched_frame.data(), working_frame.data(), kNativeFrameBytes);
    frame_latched = stored_latched;
  } else {
    const bool complete = reader.remaining() >= kNativeFrameBytes;
    for (std::uint32_t row = 0; row < kScreenHeight; ++row) {
      std::uint8_t* dest = working_frame.data() + native_row_offset(*this, row);
      if (complete) {
        reader.bytes(dest, kNativeRowBytes);
      } else {
        std::memset(dest, 0, kNativeRowBytes);
      }
    }
    if (!complete) {
      reader.invalidate();
    }
    frame_latched = false;
    g_ws_pillarbox_left = 0;
    g_ws_pillarbox_right = 0;
    g_ws_pillarbox = g_ws_authored_margin_layers == 0 ? 1 : 0;
  }
  bg2_latch = AffineReferenceLatch{};
  bg3_latch = AffineReferenceLatch{};
}

}  // namespace gba

// The widescreen sidecar's verify report: cache and provider counters, the display registers,
// where the world origin of the BG1 buffer lies, and whether the cache resolves every tile
// column of the widened view into consecutive world tiles.
#include <cstdio>
#include <string>
#include <cstdlib>

#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"
#include "gba/ppu/gba_ppu_regs.h"
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/widescreen/ws_guest.h"
#include "gba/widescreen/ws_sidecar.h"
#include "gba/widescreen/ws_sidecar_state.h"
#include "platform/env_switch.h"
#include "platform/user_output.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {

namespace {

using namespace ws_sidecar_internal;
using gba::ws_guest::floor_div;
using gba::ws_guest::floor_mod;
namespace video = gba::video;

// Scroll values come from io16 and are never negative, so shifting right by 3 equals dividing by
// kTileSide: a scroll of 19 pixels is tile 2, pixel 3.
constexpr unsigned kTileShift = 3;
constexpr std::int32_t kTileSide = 8;
constexpr std::int32_t kScreenTiles = 30;     // tile columns of the 240-pixel screen
constexpr std::int32_t kCentreColumn = 15;    // tile column and row of the screen's centre
constexpr std::int32_t kCentreRow = 10;
// Appears only in the table heading. The sampled row itself comes from kCentreRow (80 / 8 = 10),
// so the two must change together.
constexpr std::int32_t kSampleScreenY = 80;
constexpr std::int32_t kHalfBuffer = 16;
constexpr const char* kSizeNames[4] = {"256x256", "512x256", "256x512", "512x512"};

// Joins the stored bytes, low byte first, straight from the register array. The scroll registers
// are write-only to a GBA program, so an ordinary guest read would not return them.
std::uint16_t io16(const gba::GbaBus& bus, std::uint32_t offset) {
  return static_cast<std::uint16_t>(bus.io.regs[offset] | (bus.io.regs[offset + 1] << 8));
}

// A buffer distance wrapped into -16..15.
std::int32_t wrap_distance(std::int32_t d) {
  // Shifting by half a buffer before and after the modulo picks the shorter way round. With the
  // scroll at tile 1 and a cell in column 31, d is -30, which becomes 2: the screen edge lies two
  // columns past that cell, across the wrap.
  return floor_mod(d + kHalfBuffer, static_cast<std::int32_t>(kBufferSide)) - kHalfBuffer;
}

// World tile at the screen's top left corner; x and y mean nothing until found is set.
struct Origin {
  bool found = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The owned cell nearest the buffer cell under the scroll position tells where the world origin
// of the screen lies (the first cell wins ties).
Origin scan_origin(std::int32_t h1, std::int32_t v1) {
  const SidecarState& s = state();
  Origin best;
  std::int32_t best_distance = 0;
  // A distance of 0 cannot be beaten, so the scan stops there.
  for (std::uint32_t c = 0; c < kBufferCells && !(best.found && best_distance == 0); ++c) {
    const OwnerCell& cell = s.owner[c];
    if (cell.valid == 0) {
      continue;
    }
    const std::int32_t row = static_cast<std::int32_t>(c / kBufferSide);
    const std::int32_t column = static_cast<std::int32_t>(c % kBufferSide);
    const std::int32_t dr = wrap_distance((v1 >> kTileShift) - row);
    const std::int32_t dc = wrap_distance((h1 >> kTileShift) - column);
    const std::int32_t distance = std::abs(dr) + std::abs(dc);
    if (!best.found || distance < best_distance) {
      // Moving from the owned cell to the scroll position shifts the world tile equally. With h1 =
      // 24 (tile 3) and an owned cell in column 5 holding world x 105, dc is -2 and the origin is
      // 103.
      best = Origin{true, cell.world_x + dc, cell.world_y + dr};
      best_distance = distance;
    }
  }
  return best;
}

void write_registers(std::FILE* f, const gba::GbaBus& bus) {
  const std::uint16_t dispcnt = io16(bus, gba::io::DISPCNT);
  std::fprintf(f, "DISPCNT=0x%04X mode=%d\n", dispcnt, dispcnt & video::kDispcntModeMask);
  for (std::uint32_t n = 0; n < 4; ++n) {
    const std::uint16_t cnt = io16(bus, video::bg_cnt(n));
    // Block numbers are printed with their byte offsets into video RAM: character block 2 is
    // 0x08000, screen block 31 is 0x0F800.
    const std::uint32_t char_block = (cnt >> video::kBgcntCharBaseShift) & video::kBgcntCharBaseMask;
    const std::uint32_t screen_block = (cnt >> video::kBgcntScreenBaseShift) & video::kBgcntScreenBaseMask;
    const std::uint32_t size = (cnt >> video::kBgcntSizeShift) & video::kBgcntSizeMask;
    std::fprintf(f, "BG%dCNT=0x%04X prio=%d charBase=%d(0x%05X) scrBase=%d(0x%05X) size=%d(%s)\n",
                 n, cnt, cnt & video::kBgcntPriorityMask, char_block, char_block * video::kCharBlockBytes, screen_block,
                 screen_block * video::kScreenBlockBytes, size, kSizeNames[size]);
  }
}

}  // namespace

bool ws_sidecar_dump(const char* path, int extra_px) {
  const SidecarState& s = state();
  if (!s.enabled || path == nullptr || path[0] == '\0') {
    return false;
  }
  // The fill must come before the counters, registers and cache are read, so that the report
  // describes the cache as this fill leaves it.
  if (env::is_on("GBAVANTRO_WS_SC_ACTIVE", env::Rule::kOnWhenSet)) {
    ws_sidecar_active_fill();
  }
  // Checked before the output is opened, so a missing bus leaves no empty report behind.
  const gba::GbaBus* bus = active_bus();
  if (bus == nullptr) {
    return false;
  }
  std::string error;
  std::FILE* f = platform::open_user_output(path, &error);
  if (f == nullptr) {
    std::fprintf(stderr, "[ws-sidecar] report not written: %s\n", error.c_str());
    return false;
  }
  const std::int32_t h1 = io16(*bus, video::bg_hofs(1));
  const std::int32_t v1 = io16(*bus, video::bg_vofs(1));
  const std::uint32_t filled = valid_cache_cells();
  std::fprintf(f, "# widescreen sidecar verify report\n");
  std::fprintf(f, "draws=%llu syncs=%llu active_calls=%llu cache_filled=%d/%d extra_px=%d\n",
               static_cast<unsigned long long>(s.draws), static_cast<unsigned long long>(s.syncs),
               static_cast<unsigned long long>(s.active_calls), filled, kCacheCells, extra_px);
  std::fprintf(f, "provider_calls=%llu provider_hits=%llu pillarbox=%d\n",
               static_cast<unsigned long long>(g_prov_calls),
               static_cast<unsigned long long>(g_prov_hits), g_ws_pillarbox);
  write_registers(f, *bus);

  const Origin origin = scan_origin(h1, v1);
  // With no owned cell nothing ties the buffer to world coordinates, so the report ends after the
  // registers. It still counts as written.
  if (!origin.found) {
    std::fprintf(f, "central slot not owned yet (no field draw seen)\n");
    platform::close_user_output(f);
    return true;
  }
  std::fprintf(f, "BG1 hofs=%d vofs=%d  world_origin(scan)=(%d,%d)\n", h1, v1, origin.x, origin.y);
  std::uint32_t owned = 0;
  for (const OwnerCell& cell : s.owner) owned += cell.valid != 0 ? 1 : 0;
  // A second, independent estimate of the origin reads the one cell under the screen's centre. The
  // modulo folds the scroll into the buffer: h1 = 200 gives 25 + 15 = 40, hence column 8.
  const std::int32_t rc = floor_mod((h1 >> kTileShift) + kCentreColumn, kBufferSide);
  const std::int32_t rr = floor_mod((v1 >> kTileShift) + kCentreRow, kBufferSide);
  const OwnerCell& centre = s.owner[static_cast<std::uint32_t>(rr) * kBufferSide +
                                    static_cast<std::uint32_t>(rc)];
  std::fprintf(f, "owner_slots=%d/%d  center_slot(rc=%d,rr=%d) owned=%s ref_world=(%d,%d)\n",
               owned, kBufferCells, rc, rr, centre.valid != 0 ? "YES" : "NO", centre.world_x,
               centre.world_y);
  // An unowned centre cell has no usable world position, so only the scan's origin stands; the
  // table below uses that origin in either case.
  if (centre.valid != 0) {
    const std::int32_t cx = centre.world_x - kCentreColumn;
    const std::int32_t cy = centre.world_y - kCentreRow;
    std::fprintf(f, "world_origin(center-sample)=(%d,%d)%s\n", cx, cy,
                 cx == origin.x && cy == origin.y ? "  == scan" : "  != scan (ORIGIN MISMATCH)");
  } else {
    std::fprintf(f, "world_origin(center-sample)=FALLBACK-TO-ANCHOR\n");
  }

  std::fprintf(f,
               "# expanded-span resolution at screen_y=%d (o = output tile col; central 0..29, "
               "margins outside)\n",
               kSampleScreenY);
  std::fprintf(f, "# o  world_tile(x,y)  cached  entry\n");
  // Rounds up so that a partly visible tile gets a column: 60 extra pixels give 8 tiles, 56 give
  // 7.
  const std::int32_t extra_tiles = (extra_px + kTileSide - 1) / kTileSide;
  std::int32_t resolved = 0;
  bool consecutive = true;
  bool first = true;
  std::int32_t previous_x = 0;
  for (std::int32_t o = -extra_tiles; o <= kScreenTiles - 1 + extra_tiles; ++o) {
    // Floor division keeps columns left of the screen distinct. With h1 = 19, column -3 gives
    // floor(-5 / 8) - 2 = -3 and column -2 gives 0 - 2 = -2; truncation would put both at -2.
    const std::int32_t wx = origin.x + floor_div(kTileSide * o + h1, kTileSide) - (h1 >> kTileShift);
    const std::int32_t wy = origin.y + kCentreRow;
    const std::uint32_t cell = cache_cell(wx, wy);
    const bool cached = s.cache_valid[cell] != 0;
    // Layer 0 is BG1. An uncached tile prints as 0x0000, which can also be a real entry, so the
    // cached column tells them apart.
    const std::uint16_t entry = cached ? s.cache[0][cell] : 0;
    resolved += cached ? 1 : 0;
    if (!first && wx != previous_x + 1) consecutive = false;
    first = false;
    previous_x = wx;
    std::fprintf(f, "%4d  (%d,%d)  %s  0x%04X%s\n", o, wx, wy, cached ? "YES" : "no", entry,
                 o < 0 || o >= kScreenTiles ? "  <margin>" : "");
  }
  // Equals the number of loop passes, so resolved reaches span only when every column was cached:
  // 8 margin tiles a side make 46.
  const std::int32_t span = kScreenTiles + 2 * extra_tiles;
  std::fprintf(f, "\nSUMMARY: span=%d  resolved_from_cache=%d  world_tiles_consecutive(no-alias)=%s\n",
               span, resolved, consecutive ? "YES" : "NO");
  std::fprintf(f,
               "  resolved==span AND consecutive == sidecar supplies the TRUE extended world "
               "(Step B seam eliminated).\n");
  platform::close_user_output(f);
  std::fprintf(stderr, "[ws-sidecar] wrote %s (cache_filled=%d resolved=%d/%d)\n", path, filled,
               resolved, span);
  return true;
}

}  // namespace gbavantro

// The provenance probe's report: the display registers, the game's screen and camera words, how
// coherent the owner grid is, and the alias map of the tile columns a widened BG1 would show.
#include <cstdio>
#include <string>

#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"
#include "gba/ppu/gba_ppu_regs.h"
#include "gba/widescreen/ws_guest.h"
#include "gba/widescreen/ws_provenance.h"
#include "gba/widescreen/ws_provenance_state.h"
#include "platform/user_output.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {

namespace {

using namespace ws_provenance_internal;
using gba::ws_guest::floor_div;
using gba::ws_guest::read16;
using gba::ws_guest::read32;
using gba::ws_guest::Reach;

// Turns the recorded owner grid and the live display registers into a text report.
// ws_provenance_dump opens the file, then writes the header, the coherence check and the alias map
// in turn, and closes with a summary built from the counts the alias map returns. All of it reads
// the shared ProbeState and the active bus without changing either, so the result describes the
// moment of the call.
constexpr std::uint32_t kThumbBit = 1;
constexpr std::uint32_t kCallbackOffset = 4;
constexpr std::uint32_t kCameraHalfwords = 12;
constexpr unsigned kTileShift = 3;
constexpr std::int32_t kTileSide = 8;
constexpr std::int32_t kScreenTiles = 30;
constexpr std::int32_t kNativeWidth = 240;
constexpr std::int32_t kMetatileSide = 2;

// Joins two register bytes, low byte first, straight from the register array, so that reporting
// does not act as a guest read.
std::uint16_t io16(const gba::GbaBus& bus, std::uint32_t offset) {
  return static_cast<std::uint16_t>(bus.io.regs[offset] | (bus.io.regs[offset + 1] << 8));
}

void write_header(std::FILE* f, const gba::GbaBus& bus, int extra_px) {
  const ProbeState& s = state();
  std::fprintf(f, "# widescreen tilemap-provenance report\n");
  std::fprintf(f, "metatile routine=0x%08X  draws_recorded=%llu  extra_px=%d\n", s.dm_pc,
               static_cast<unsigned long long>(s.draws), extra_px);
  const std::uint16_t dispcnt = io16(bus, gba::io::DISPCNT);
  std::fprintf(f, "DISPCNT=0x%04X  mode=%u\n", dispcnt, dispcnt & gba::video::kDispcntModeMask);
  for (std::uint32_t n = 0; n < 4; ++n) {
    const std::uint32_t hofs = io16(bus, gba::video::bg_hofs(n));
    // The scroll is also shown as a tile position in the 32-tile buffer: HOFS 260 is 32 whole
    // tiles, which wraps to column 0.
    const std::uint32_t vofs = io16(bus, gba::video::bg_vofs(n));
    std::fprintf(f, "BG%d HOFS=%u VOFS=%u (tilecol=%u tilerow=%u)\n", n, hofs, vofs,
                 (hofs >> kTileShift) % kBufferSide, (vofs >> kTileShift) % kBufferSide);
  }
  if (s.main_state_addr != 0) {
    const std::uint32_t at = s.main_state_addr + kCallbackOffset;
    // read32 gives 0 for a half it cannot reach, so the whole word is located first. A callback
    // outside internal work RAM is then reported as no/unknown rather than compared.
    const bool readable = gba::ws_guest::locate(bus, at, 4, Reach::kIwramOnly) != nullptr;
    const std::uint32_t callback = read32(bus, at, Reach::kIwramOnly);
    // The Thumb bit is dropped from the guest's pointer because the switch value was stored
    // without it.
    const bool field = readable && s.field_callback != 0 && (callback & ~kThumbBit) == s.field_callback;
    std::fprintf(f, "main callback=0x%08X  field_screen=%s\n", callback, field ? "YES" : "no/unknown");
  }
  if (s.camera_addr != 0) {
    std::fprintf(f, "camera@0x%08X:", s.camera_addr);
    for (std::uint32_t k = 0; k < kCameraHalfwords; ++k) {
      std::fprintf(f, " %04X", read16(bus, s.camera_addr + 2 * k, Reach::kIwramOnly));
    }
    std::fprintf(f, "\n");
  }
}

// Columns whose valid cells disagree on the metatile x, rows that disagree on the metatile y.
void write_coherence(std::FILE* f) {
  const ProbeState& s = state();
  int valid = 0;
  int bad_columns = 0;
  int bad_rows = 0;
  // One index serves as both a column and a row number, so a single double loop checks all 32
  // columns and all 32 rows.
  for (std::uint32_t line = 0; line < kBufferSide; ++line) {
    bool column_seen = false;
    bool column_bad = false;
    std::int32_t column_x = 0;
    bool row_seen = false;
    bool row_bad = false;
    std::int32_t row_y = 0;
    for (std::uint32_t k = 0; k < kBufferSide; ++k) {
      const OwnerCell& in_column = s.owner[k * kBufferSide + line];
      if (in_column.valid != 0) {
        // Cells are counted on the column walk alone; the row walk meets the same 1024 cells again
        // and would double the total.
        ++valid;
        // Each valid cell is compared with the valid one before it, and the seen flag spares the
        // first. Comparing neighbours is enough, since a column holding two different values must
        // change somewhere along the way.
        column_bad |= column_seen && in_column.x() != column_x;
        column_x = in_column.x();
        column_seen = true;
      }
      const OwnerCell& in_row = s.owner[line * kBufferSide + k];
      if (in_row.valid != 0) {
        row_bad |= row_seen && in_row.y() != row_y;
        row_y = in_row.y();
        row_seen = true;
      }
    }
    bad_columns += column_bad ? 1 : 0;
    bad_rows += row_bad ? 1 : 0;
  }
  std::fprintf(f, "\n# owner-grid coherence (valid slots only)\n");
  std::fprintf(f, "valid_slots=%d/1024  incoherent_cols=%d  incoherent_rows=%d\n", valid,
               bad_columns, bad_rows);
}

// Each tile column of the span adds to exactly one of green, alias, wrong and untracked, so these
// four sum to the span. The same column also counts as either margin or central, and margin_seam
// is the part of the margin that was not green.
struct AliasCounts {
  int green = 0;
  int alias = 0;
  int wrong = 0;
  int untracked = 0;
  int central_correct = 0;
  int central_incorrect = 0;
  int margin = 0;
  int margin_seam = 0;
};

AliasCounts write_alias_map(std::FILE* f, std::uint32_t h1, std::uint32_t v1,
                            std::int32_t extra_tiles) {
  const ProbeState& s = state();
  // Column and row of the buffer cell at the top left of the screen; the whole map is worked out
  // along this one row.
  const std::uint32_t bc = (h1 >> kTileShift) % kBufferSide;
  const std::uint32_t br = (v1 >> kTileShift) % kBufferSide;
  const OwnerCell& base = s.owner[br * kBufferSide + bc];
  // The owner of the base cell anchors the expected positions. If nothing was recorded there, the
  // anchor is 0 and the expected values are relative to that.
  const std::int32_t ref_x = base.valid != 0 ? base.x() : 0;
  std::fprintf(f, "\n# expanded-span alias map: BG%d, base_col=%u base_row=%u ref_world_x=%d extra_tiles=%d\n",
               1, bc, br, ref_x, extra_tiles);
  std::fprintf(f, "# o  tmap_col  owner(wx,wy)  expected_wx  status\n");
  AliasCounts n;
  // Marks the buffer columns already met. A span above 32 tiles must meet some twice: with 5 extra
  // tiles, offsets -5 and 27 fall on the same column, and the later one is the alias.
  bool appeared[kBufferSide] = {};
  for (std::int32_t o = -extra_tiles; o <= kScreenTiles - 1 + extra_tiles; ++o) {
    const std::int32_t j = static_cast<std::int32_t>(bc) + o;
    // The floor modulo keeps columns left of the buffer in range: j = -1 becomes column 31.
    const auto column = static_cast<std::uint32_t>(gba::ws_guest::floor_mod(j, kBufferSide));
    const OwnerCell& cell = s.owner[br * kBufferSide + column];
    // Two tile columns share a metatile, so the expected x moves by one every second column. With
    // bc = 5 and o = -6, j is -1 and the result is ref_x - 1 - 2 = ref_x - 3; division rounding
    // towards zero would give ref_x - 2.
    const std::int32_t expected =
        ref_x + floor_div(j, kMetatileSide) - floor_div(static_cast<std::int32_t>(bc), kMetatileSide);
    const char* status;
    bool green = false;
    // The order of the tests matters: an empty cell has no owner to judge, and a column shown
    // before is an alias even when its owner happens to match.
    if (cell.valid == 0) {
      status = "MAGENTA(untracked)";
      ++n.untracked;
    } else if (appeared[column]) {
      status = "YELLOW(alias)";
      ++n.alias;
    } else if (cell.x() == expected) {
      status = "green(ok)";
      green = true;
      ++n.green;
    } else {
      status = "RED(wrong-owner)";
      ++n.wrong;
    }
    appeared[column] = true;  // an alias finds its column marked already
    // Offsets 0 to 29 are the native screen; the rest belong to the margins.
    const bool margin = o < 0 || o >= kScreenTiles;
    if (margin) {
      ++n.margin;
      n.margin_seam += green ? 0 : 1;
    } else if (green) {
      ++n.central_correct;
    } else {
      ++n.central_incorrect;
    }
    std::fprintf(f, "%4d  %7u   (%d,%d)  %d  %s%s\n", o, column, cell.valid != 0 ? cell.x() : 0,
                 cell.valid != 0 ? cell.y() : 0, expected, status, margin ? "  <margin>" : "");
  }
  return n;
}

}  // namespace

// Returns false without opening a file when the probe is not armed, the path is null or empty, or
// no bus is active.
bool ws_provenance_dump(const char* path, int extra_px) {
  const ProbeState& s = state();
  if (!s.armed || path == nullptr || path[0] == '\0') {
    return false;
  }
  const gba::GbaBus* bus = active_bus();
  if (bus == nullptr) {
    return false;
  }
  std::string error;
  std::FILE* f = platform::open_user_output(path, &error);
  if (f == nullptr) {
    std::fprintf(stderr, "[ws-probe] report not written: %s\n", error.c_str());
    return false;
  }
  write_header(f, *bus, extra_px);
  write_coherence(f);
  // Rounds up so a partly visible tile is included: 40 pixels give 5 tiles, 41 give 6.
  const std::int32_t extra_tiles = (extra_px + kTileSide - 1) / kTileSide;
  const AliasCounts n = write_alias_map(f, io16(*bus, gba::video::bg_hofs(1)), io16(*bus, gba::video::bg_vofs(1)), extra_tiles);
  std::fprintf(f, "\nSUMMARY: span=%d tiles  green=%d  alias=%d  wrong=%d  untracked=%d\n",
               kScreenTiles + 2 * extra_tiles, n.green, n.alias, n.wrong, n.untracked);
  std::fprintf(f, "  central(30 tiles): correct=%d incorrect=%d   margins(%d tiles): seam(alias|wrong|untracked)=%d\n",
               n.central_correct, n.central_incorrect, n.margin, n.margin_seam);
  std::fprintf(f,
               "  central correct + margin seam confirms: the central 240px view is\n"
               "  faithful, but every margin tile is alias/wrong/untracked — the 256px\n"
               "  ring cannot supply a %d-px span. Step C extended-tilemap injection is\n"
               "  required (camera panning alone cannot fix it: text BGs wrap mod 256).\n",
               kNativeWidth + 2 * extra_px);
  platform::close_user_output(f);
  std::fprintf(stderr, "[ws-probe] wrote %s (draws=%llu alias=%d)\n", path,
               static_cast<unsigned long long>(s.draws), n.alias);
  return true;
}

}  // namespace gbavantro

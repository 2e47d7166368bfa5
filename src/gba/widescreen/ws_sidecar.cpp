// The widescreen sidecar at run time: arming, the metatile routine's entry hook, the passive
// sync, the active fill and the tile-map provider.
#include "gba/widescreen/ws_sidecar.h"

#include <cstdio>
#include <cstring>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/widescreen/ws_guest.h"
#include "gba/widescreen/ws_sidecar_state.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {

// Keeps tile-map entries in a cache addressed by world tile, so the wide view can show tiles the
// game's own buffer does not hold. The entry hook notes which world tiles each draw put in the
// buffer, the frame sync copies those cells into the cache, and the active fill runs the game's
// routine for columns beyond the screen. The provider turns a screen position into a world tile
// and looks it up. All share one SidecarState: it must be armed first, and the provider supplies
// nothing until an active fill has set the camera.
std::uint64_t g_prov_calls = 0;
std::uint64_t g_prov_hits = 0;

namespace ws_sidecar_internal {

SidecarState& state() {
  static SidecarState s;
  return s;
}

// Folds a world tile into the cache by floor modulo, so negative positions stay in range: x = -1
// lands in the last column. Tiles a whole cache width or height apart share a cell, which is why
// cache_world records whose entries it holds.
std::uint32_t cache_cell(std::int32_t world_x, std::int32_t world_y) {
  using gba::ws_guest::floor_mod;
  return static_cast<std::uint32_t>(floor_mod(world_y, kCacheRows)) * kCacheColumns +
         static_cast<std::uint32_t>(floor_mod(world_x, kCacheColumns));
}

// Packs the position into one word to compare as a tag. The x half is masked so that the sign bits
// of a negative x do not overwrite y: x = -2, y = 1 gives 0x0001FFFE.
std::uint32_t world_word(std::int32_t world_x, std::int32_t world_y) {
  constexpr std::uint32_t kHalfMask = 0xFFFF;
  return (static_cast<std::uint32_t>(world_y) << 16) |
         (static_cast<std::uint32_t>(world_x) & kHalfMask);
}

std::uint32_t valid_cache_cells() {
  std::uint32_t n = 0;
  for (const std::uint8_t v : state().cache_valid) n += v != 0 ? 1 : 0;
  return n;
}

}  // namespace ws_sidecar_internal

namespace {

using namespace ws_sidecar_internal;
using gba::ws_guest::read16;
using gba::ws_guest::read32;

constexpr std::uint32_t kThumbBit = 1;
constexpr std::uint32_t kOffsetMask = 0x3FF;
constexpr std::uint32_t kRowShift = 5;
constexpr std::uint32_t kColumnMask = 31;
constexpr std::uint32_t kPointerBytes = 4;
// Spare video RAM the active fill points the routine at, one 2 KiB buffer per layer.
constexpr std::uint32_t kScratch[kLayers] = {0x0600C000, 0x0600C800, 0x0600D000};
// Enough for two buffer rows of 32 two-byte entries. A metatile drawn at offset 0 touches entries
// 0, 1, 32 and 33, the last ending at byte 67.
constexpr std::uint32_t kScratchSaveBytes = 128;
// The return address the sidecar's routine calls come back to: not guest code, only a marker
// on the call-return stack (Thumb bit set).
constexpr std::uint32_t kFillReturn = 0xF0000001;
// Metatiles fetched around the camera: the rows of the screen and one above, and the columns
// just beyond the 15 visible ones on either side.
constexpr std::int32_t kRowsAbove = 1;
constexpr std::int32_t kRowsBelow = 11;
constexpr std::int32_t kLeftFirst = -4;
constexpr std::int32_t kLeftLast = -1;
constexpr std::int32_t kRightFirst = 15;
constexpr std::int32_t kRightLast = 19;
// Buffer entries of one metatile: top-left, top-right, bottom-left, bottom-right.
constexpr std::uint32_t kQuadOffsets[4] = {0, 1, kBufferSide, kBufferSide + 1};
constexpr std::int32_t kQuadDx[4] = {0, 1, 0, 1};
constexpr std::int32_t kQuadDy[4] = {0, 0, 1, 1};
// Provider geometry: a text background pixel's tile, and how far the column and row bases may
// stray from the camera before they are moved by a whole buffer.
constexpr std::int32_t kTileSide = 8;
constexpr unsigned kTileShift = 3;
constexpr std::uint32_t kScrollLowMask = 0xFF;
constexpr std::int32_t kBaseReach = 16;
constexpr std::int32_t kBufferSpan = 32;
constexpr std::uint32_t kFirstCachedBg = 1;
constexpr std::uint32_t kLastCachedBg = 3;
constexpr std::uint32_t kBg0Hofs = 0x10;  // BGnHOFS at + 4 n, BGnVOFS 2 further

// Metatile coordinates become tile coordinates by doubling: metatile (3, 5) gives its four cells
// the owners (6, 10), (7, 10), (6, 11) and (7, 11). The mask wraps a draw at the buffer's end back
// to its start.
void record_owner(std::uint32_t offset, std::int32_t mx, std::int32_t my) {
  SidecarState& s = state();
  for (int k = 0; k < 4; ++k) {
    OwnerCell& cell = s.owner[(offset + kQuadOffsets[k]) & kOffsetMask];
    cell.world_x = static_cast<std::int16_t>(2 * mx + kQuadDx[k]);
    cell.world_y = static_cast<std::int16_t>(2 * my + kQuadDy[k]);
    cell.valid = 1;
  }
}

void fill_cache_cell(std::uint32_t cell, const std::uint16_t (&entries)[kLayers],
                     std::uint32_t world) {
  SidecarState& s = state();
  for (std::uint32_t k = 0; k < kLayers; ++k) s.cache[k][cell] = entries[k];
  // Counts a cell the first time it is filled; later refills replace the entries and the tag
  // without raising the count.
  if (s.cache_valid[cell] == 0) {
    s.cache_valid[cell] = 1;
    ++s.cache_fills;
  }
  s.cache_world[cell] = world;
}

// The game's field screen runs one known main callback; elsewhere the margins stay black.
bool off_field_screen(const gba::GbaBus& bus) {
  const SidecarState& s = state();
  // With either address unset the screen cannot be told apart, so it is taken to be the field.
  if (s.main_state_addr == 0 || s.field_callback == 0) {
    return false;
  }
  return (read32(bus, s.main_state_addr + kPointerBytes) & ~kThumbBit) != s.field_callback;
}

// Everything the routine calls may disturb, saved before them and put back after.
struct FillGuard {
  gba::GbaBus& bus;
  // The member initialisers copy the CPU and clock state before the constructor body changes
  // anything.
  ArmCpuState cpu = g_cpu;
  std::uint32_t shadow_tick = g_runtime_shadow_tick;
  std::uint64_t shadow_cycles = g_runtime_shadow_cycles;
  std::uint8_t* pointer_words[kLayers] = {};
  std::uint8_t saved_pointers[kLayers][kPointerBytes] = {};
  std::uint8_t saved_vram[kLayers][kScratchSaveBytes] = {};

  explicit FillGuard(gba::GbaBus& machine) : bus(machine) {
    const SidecarState& s = state();
    for (std::uint32_t k = 0; k < kLayers; ++k) {
      std::uint8_t* word = gba::ws_guest::locate_mut(bus, s.tilemap_ptrs + kPointerBytes * k,
                                                     kPointerBytes, gba::ws_guest::Reach::kIwramOnly);
      // A pointer word outside internal work RAM is not redirected, and its null entry in
      // pointer_words tells the destructor to leave it alone.
      if (word != nullptr) {
        std::memcpy(saved_pointers[k], word, kPointerBytes);
        // Writes the scratch address low byte first, as the guest will load it.
        for (std::uint32_t b = 0; b < kPointerBytes; ++b) {
          word[b] = static_cast<std::uint8_t>(kScratch[k] >> (8 * b));
        }
        pointer_words[k] = word;
      }
      std::memcpy(saved_vram[k], scratch(k), kScratchSaveBytes);
    }
    // Device time stands still while the sidecar runs guest code of its own.
    g_runtime_shadow_tick = 1;
    // Makes the entry hook ignore the sidecar's own calls. Otherwise each would claim the buffer
    // cells at offset 0 for a metatile the game did not draw there.
    state().in_active_fill = true;
  }
  ~FillGuard() {
    state().in_active_fill = false;
    g_runtime_shadow_tick = shadow_tick;
    g_runtime_shadow_cycles = shadow_cycles;
    for (std::uint32_t k = 0; k < kLayers; ++k) {
      if (pointer_words[k] != nullptr) {
        std::memcpy(pointer_words[k], saved_pointers[k], kPointerBytes);
      }
      std::memcpy(scratch(k), saved_vram[k], kScratchSaveBytes);
    }
    // The guest resumes with the registers and Thumb state it had before the fill, whatever the
    // routine calls left in them.
    g_cpu = cpu;
  }
  // A copy would run the destructor twice and put the saved state back a second time.
  FillGuard(const FillGuard&) = delete;
  FillGuard& operator=(const FillGuard&) = delete;

  std::uint8_t* scratch(std::uint32_t k) const {
    return bus.vram.data() + (kScratch[k] - gba::ws_guest::kVramBase);
  }
};

void fetch_metatile(FillGuard& guard, std::uint32_t layout, std::int32_t mx, std::int32_t my) {
  SidecarState& s = state();
  // Testing the top-left tile is enough, as this function fills and tags all four tiles of a
  // metatile together. The tag must match too, because the cell may hold a tile from another part
  // of the world.
  if (s.cache_valid[cache_cell(2 * mx, 2 * my)] != 0 &&
      s.cache_world[cache_cell(2 * mx, 2 * my)] == world_word(2 * mx, 2 * my)) {
    return;
  }
  // Arguments are loaded afresh for each call, since the routine may change them: layout, buffer
  // offset 0, then the metatile position. Offset 0 is what puts the result at the start of each
  // scratch buffer.
  g_cpu.R[0] = layout;
  g_cpu.R[1] = 0;
  g_cpu.R[2] = static_cast<std::uint32_t>(mx);
  g_cpu.R[3] = static_cast<std::uint32_t>(my);
  g_cpu.R[14] = kFillReturn;
  g_cpu.cpsr |= CPSR_T_BIT;
  // The marker pushed here is the one in R14, and the cancel after the dispatch names it again, so
  // the call-return stack is paired for each call.
  runtime_call_push_return(kFillReturn);
  runtime_dispatch(s.dm_pc | kThumbBit);
  runtime_call_cancel_return(kFillReturn);
  ++s.active_calls;
  for (int q = 0; q < 4; ++q) {
    std::uint16_t entries[kLayers];
    for (std::uint32_t k = 0; k < kLayers; ++k) {
      // The entries are picked out of scratch by the same quad offsets the routine drew to, two
      // bytes each.
      const std::uint8_t* p = guard.scratch(k) + 2 * kQuadOffsets[q];
      entries[k] = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    const std::int32_t wx = 2 * mx + kQuadDx[q];
    const std::int32_t wy = 2 * my + kQuadDy[q];
    fill_cache_cell(cache_cell(wx, wy), entries, world_word(wx, wy));
  }
}

// Brings a column or row base within reach of the camera by whole buffers.
std::int32_t near_camera(std::int32_t base, std::int32_t camera) {
  while (base - camera > kBaseReach) base -= kBufferSpan;
  while (camera - base > kBaseReach) base += kBufferSpan;
  return base;
}

// A metatile drawn at buffer offset R1 for metatile (R2, R3) now owns four buffer cells.
void on_routine_entry(std::uint32_t pc) {
  SidecarState& s = state();
  if (pc != s.dm_pc || s.in_active_fill) {
    return;
  }
  const std::uint32_t offset = g_cpu.R[1] & kOffsetMask;
  // Read as signed, because metatiles left of or above the map origin have negative positions.
  const auto mx = static_cast<std::int32_t>(g_cpu.R[2]);
  const auto my = static_cast<std::int32_t>(g_cpu.R[3]);
  if (s.log_dm) {
    std::fprintf(stderr, "[ws-dm] off=%u col=%u row=%u mtx=%d mty=%d wtileTL=(%d,%d)\n", offset,
                 offset & kColumnMask, offset >> kRowShift, mx, my, 2 * mx, 2 * my);
    std::fflush(stderr);
  }
  ++s.draws;
  record_owner(offset, mx, my);
}

}  // namespace

void ws_sidecar_init_from_env() {
  using gba::ws_guest::address_switch;
  using gba::ws_guest::flag_switch;
  SidecarState& s = state();
  if (s.enabled) {
    return;
  }
  // The switch is read as a number: "1" arms the sidecar, while a word such as "on" parses as 0
  // and leaves it off.
  if (address_switch("GBAVANTRO_WS_SIDECAR") == 0) {
    return;
  }
  s.dm_pc = address_switch("GBAVANTRO_WS_SC_DRAW_METATILE") & ~kThumbBit;
  s.tilemap_ptrs = address_switch("GBAVANTRO_WS_SC_TILEMAP_PTRS");
  s.mapheader = address_switch("GBAVANTRO_WS_SC_MAPHEADER");
  s.main_state_addr = address_switch("GBAVANTRO_WS_SC_MAIN_STATE");
  s.field_callback = address_switch("GBAVANTRO_WS_SC_FIELD_CALLBACK") & ~kThumbBit;
  s.curcoords = address_switch("GBAVANTRO_WS_SC_CURCOORDS");
  s.active_mode = flag_switch("GBAVANTRO_WS_SC_ACTIVE");
  s.log_dm = flag_switch("GBAVANTRO_WS_SC_LOGDM");
  // Zero reads the same as unset and keeps the default already in the state. Negative offsets work
  // through unsigned wrap: "-7" becomes 0xFFFFFFF9 and is cast back to -7.
  const auto offset_switch = [](const char* name, std::int32_t& target) {
    if (const std::uint32_t v = address_switch(name); v != 0) target = static_cast<std::int32_t>(v);
  };
  offset_switch("GBAVANTRO_WS_SC_CENTERX", s.center_x);
  offset_switch("GBAVANTRO_WS_SC_CENTERY", s.center_y);
  offset_switch("GBAVANTRO_WS_SC_C2X", s.center_x_c2);
  offset_switch("GBAVANTRO_WS_SC_C2Y", s.center_y_c2);
  if (s.dm_pc == 0 || s.tilemap_ptrs == 0) {
    std::fprintf(stderr,
                 "[ws-sidecar] not armed: GBAVANTRO_WS_SC_DRAW_METATILE (metatile routine) and "
                 "GBAVANTRO_WS_SC_TILEMAP_PTRS (tile-map buffer pointers) are required\n");
    return;
  }
  // Owners and cache are emptied before the hook and the provider are installed, so neither meets
  // old contents.
  s.owner.fill(OwnerCell{});
  for (auto& layer : s.cache) layer.fill(0);
  s.cache_valid.fill(0);
  s.cache_world.fill(kNoWorld);
  if (g_runtime_fn_entry_hook != nullptr && g_runtime_fn_entry_hook != &ws_sidecar_fn_entry_hook) {
    std::fprintf(stderr,
                 "[ws-sidecar] WARNING: fn-entry hook already installed by another probe; sidecar "
                 "overriding\n");
  }
  s.enabled = true;
  g_runtime_fn_entry_hook = &ws_sidecar_fn_entry_hook;
  g_ws_tilemap_provider = &ws_sidecar_provider_adapter;
  std::fprintf(stderr,
               "[ws-sidecar] armed: metatile routine=0x%08X tilemap_ptrs=0x%08X cache=%ux%u "
               "(columns x rows)\n",
               s.dm_pc, s.tilemap_ptrs, kCacheColumns, kCacheRows);
}

bool ws_sidecar_enabled() { return state().enabled; }
// Reports the switch alone; it can be true although arming failed, so ws_sidecar_enabled must be
// asked as well.
bool ws_sidecar_active_mode() { return state().active_mode; }

void ws_sidecar_sync_frame() {
  SidecarState& s = state();
  const gba::GbaBus* bus = active_bus();
  if (!s.enabled || bus == nullptr) {
    return;
  }
  std::uint32_t buffers[kLayers];
  for (std::uint32_t k = 0; k < kLayers; ++k) {
    // The pointers are read again on each sync, so a buffer the game has moved is followed.
    buffers[k] = read32(*bus, s.tilemap_ptrs + kPointerBytes * k);
  }
  // Zero means the first buffer pointer is not set or cannot be read, so there is nothing to copy.
  if (buffers[0] == 0) {
    return;
  }
  for (std::uint32_t c = 0; c < kBufferCells; ++c) {
    const OwnerCell& owner = s.owner[c];
    if (owner.valid == 0) {
      continue;
    }
    const std::uint32_t cell = cache_cell(owner.world_x, owner.world_y);
    // Buffer cell c is the halfword at byte 2 * c in each layer's buffer, and its recorded owner
    // decides where it goes in the cache.
    for (std::uint32_t k = 0; k < kLayers; ++k) s.cache[k][cell] = read16(*bus, buffers[k] + 2 * c);
    if (s.cache_valid[cell] == 0) {
      s.cache_valid[cell] = 1;
      ++s.cache_fills;
    }
  }
  ++s.syncs;
}

void ws_sidecar_active_fill() {
  SidecarState& s = state();
  gba::GbaBus* bus = active_bus();
  if (!s.enabled || s.mapheader == 0 || bus == nullptr) {
    return;
  }
  // The pillarbox flag is touched only when both addresses are known; otherwise its current value
  // stands.
  if (s.main_state_addr != 0 && s.field_callback != 0) {
    if (off_field_screen(*bus)) {
      g_ws_pillarbox = 1;
      return;
    }
    g_ws_pillarbox = 0;
  }
  const std::uint32_t layout = read32(*bus, s.mapheader);
  if (s.curcoords == 0 || layout == 0) {
    // Without a layout or player position the old camera would place tiles wrongly, so the
    // provider is stopped until a later fill succeeds.
    s.cam_valid = false;
    return;
  }
  const auto x = static_cast<std::int16_t>(read16(*bus, s.curcoords));
  const auto y = static_cast<std::int16_t>(read16(*bus, s.curcoords + 2));
  // World tile at the left edge of the view: the position in metatiles, doubled, less the centre
  // offset. With x = 10 and an offset of 14 this is 6.
  s.cam_w0x = 2 * x - s.center_x;
  s.cam_w0y = 2 * y - s.center_y;
  s.cam_valid = true;
  // Kept so the provider reads the scroll registers as they stand when each pixel is drawn, not as
  // they were at this fill.
  s.io_raw = bus->io.regs.data();
  // The shift rounds down, so tile -3 belongs to metatile -2; division would give -1.
  const std::int32_t mx0 = s.cam_w0x >> 1;
  const std::int32_t my0 = s.cam_w0y >> 1;

  // Built after the early returns, so guest state is disturbed only when there is something to
  // fetch, and put back when the function ends. The loops visit 13 rows of 9 columns, at most 117
  // routine calls, fewer once tiles are cached.
  FillGuard guard(*bus);
  for (std::int32_t my = my0 - kRowsAbove; my <= my0 + kRowsBelow; ++my) {
    for (std::int32_t mx = mx0 + kLeftFirst; mx <= mx0 + kLeftLast; ++mx) {
      fetch_metatile(guard, layout, mx, my);
    }
    for (std::int32_t mx = mx0 + kRightFirst; mx <= mx0 + kRightLast; ++mx) {
      fetch_metatile(guard, layout, mx, my);
    }
  }
}

int ws_sidecar_tilemap_entry(int bg, int x, int y, std::uint16_t* entry) {
  const SidecarState& s = state();
  ++g_prov_calls;
  // As an unsigned value a negative bg becomes very large and fails the range test. Background 0
  // is not cached and gets 0 as well, on which the text background pass drops the pixel.
  const auto layer = static_cast<std::uint32_t>(bg);
  if (!s.enabled || layer < kFirstCachedBg || layer > kLastCachedBg || entry == nullptr ||
      s.io_raw == nullptr || !s.cam_valid) {
    return 0;
  }
  using gba::ws_guest::floor_div;
  const std::uint8_t* hofs = s.io_raw + kBg0Hofs + 4 * layer;
  const std::int32_t h = hofs[0] | (hofs[1] << 8);
  const std::int32_t v = hofs[2] | (hofs[3] << 8);
  // The scroll gives the left edge's column within the 32-tile buffer, 0 to 31; the camera then
  // selects which repeat of the buffer is meant.
  const std::int32_t cx = near_camera(static_cast<std::int32_t>((h & kScrollLowMask) >> kTileShift) +
                                          s.center_x_c2, s.cam_w0x);
  const std::int32_t cy = near_camera(static_cast<std::int32_t>((v & kScrollLowMask) >> kTileShift) +
                                          s.center_y_c2, s.cam_w0y);
  // Counts whole tiles from the one at the screen's left edge. With h = 12, x = 240 gives 31 - 1,
  // so cx + 30, and x = -5 gives 0 - 1, so cx - 1. The full h appears in both terms, so its
  // multiples of 256 cancel out.
  const std::int32_t world_x = floor_div(x + h, kTileSide) + cx - (h >> kTileShift);
  const std::int32_t world_y = floor_div(y + v, kTileSide) + cy - (v >> kTileShift);
  const std::uint32_t cell = cache_cell(world_x, world_y);
  // A valid cell may belong to another world tile that folds onto it, so the tag decides. On a
  // miss the caller's entry is left unchanged.
  if (s.cache_valid[cell] == 0 || s.cache_world[cell] != world_word(world_x, world_y)) {
    return 0;
  }
  *entry = s.cache[layer - kFirstCachedBg][cell];
  ++g_prov_hits;
  return 1;
}

}  // namespace gbavantro

extern "C" void ws_sidecar_fn_entry_hook(std::uint32_t pc) { gbavantro::on_routine_entry(pc); }

// Adapts the entry lookup to the provider's signature. Its result of 1 is what the text background
// pass takes as an entry supplied by the producer.
extern "C" int ws_sidecar_provider_adapter(std::uint32_t bg, std::int32_t x, std::int32_t y,
                                           std::uint16_t* entry) {
  return gbavantro::ws_sidecar_tilemap_entry(static_cast<int>(bg), x, y, entry);
}

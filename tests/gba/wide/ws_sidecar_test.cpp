// The widescreen sidecar: arming from its switches, the routine's entry hook, the passive sync,
// the active fill (the metatile routine stood in for by a RAM dispatch hook), the provider's
// world mapping and the verify report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gba/bus/gba_bus.h"
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/widescreen/ws_provenance.h"
#include "gba/widescreen/ws_sidecar.h"
#include "gba/widescreen/ws_sidecar_state.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "support/temp_dir.h"
#include "ws_clean_slate.h"

namespace {

using namespace gbavantro::ws_sidecar_internal;

// The routine lies in internal work RAM, so a call to it can be answered by the RAM dispatch hook
// instead of real code.
constexpr std::uint32_t kRoutine = 0x03001000;
constexpr std::uint32_t kTilemapPtrs = 0x03000100;
constexpr std::uint32_t kMapHeader = 0x03000200;
constexpr std::uint32_t kCoords = 0x03000300;
constexpr std::uint32_t kMainState = 0x03000400;
constexpr std::uint32_t kFieldCallback = 0x08001234;
// The buffers are 0x800 bytes apart: 32 x 32 entries of two bytes each.
constexpr std::uint32_t kBuffers[3] = {0x02010000, 0x02010800, 0x02011000};
constexpr std::uint32_t kBg1Hofs = 0x14;

// Lets the free helpers and the dispatch hook, which have no fixture to refer to, reach the bus.
// It is valid only between SetUp() and TearDown().
gba::GbaBus* g_bus = nullptr;

// Stores little-endian straight into the memory arrays. The address must lie in external (0x02...)
// or internal (0x03...) work RAM, since there is no range check.
void put16(std::uint32_t address, std::uint16_t value) {
  std::uint8_t* p = address >= 0x03000000 ? g_bus->iwram.data() + (address - 0x03000000)
                                          : g_bus->ewram.data() + (address - 0x02000000);
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(std::uint32_t address, std::uint32_t value) {
  put16(address, static_cast<std::uint16_t>(value));
  put16(address + 2, static_cast<std::uint16_t>(value >> 16));
}
// Reads internal work RAM only, which is where the pointer words are. The top byte is widened to
// unsigned before its shift so that it cannot run into the sign bit of an int.
std::uint32_t get32(std::uint32_t address) {
  const std::uint8_t* p = g_bus->iwram.data() + (address - 0x03000000);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The metatile routine's stand-in: writes, into the three buffers the pointer words name, an
// entry derived from the layer and the metatile at cells 0, 1, 32 and 33, then clobbers
// registers as real code would.
int g_routine_calls = 0;
int fake_routine(std::uint32_t pc, int thumb) {
  if (pc != kRoutine || thumb == 0) return 0;
  ++g_routine_calls;
  const std::uint32_t mx = g_cpu.R[2] & 0xFF;
  const std::uint32_t my = g_cpu.R[3] & 0xFF;
  for (std::uint32_t k = 0; k < 3; ++k) {
    const std::uint32_t buffer = get32(kTilemapPtrs + 4 * k);
    EXPECT_EQ(buffer, 0x0600C000u + 0x800 * k);  // redirected into spare video RAM
    std::uint8_t* p = g_bus->vram.data() + (buffer - 0x06000000);
    const std::uint32_t offsets[4] = {0, 1, 32, 33};
    for (std::uint32_t q = 0; q < 4; ++q) {
      // Layer, quarter and metatile each have their own bits, so a copy from the wrong place shows
      // up in the value. The fields stay apart while my is below 64.
      const std::uint16_t entry = static_cast<std::uint16_t>((k << 14) | (q << 12) | (my << 6) | (mx & 0x3F));
      p[2 * offsets[q]] = static_cast<std::uint8_t>(entry);
      p[2 * offsets[q] + 1] = static_cast<std::uint8_t>(entry >> 8);
    }
  }
  g_cpu.R[0] = g_cpu.R[5] = 0xDEAD;
  return 1;
}

// The passive cases call the entry hook by hand with registers set, while the active case lets the
// fill call the routine through fake_routine. Results are read from the sidecar's shared state,
// which the slate empties around each case.
class Sidecar : public ::testing::Test {
 protected:
  void SetUp() override {
    bus = std::make_unique<gba::GbaBus>();
    g_bus = bus.get();
    gbavantro::set_active_bus(bus.get());
    g_routine_calls = 0;
    // put32() goes through g_bus, so the pointer words can be written only after it is set.
    for (std::uint32_t k = 0; k < 3; ++k) put32(kTilemapPtrs + 4 * k, kBuffers[k]);
  }
  void TearDown() override {
    gbavantro::set_active_bus(nullptr);
    g_bus = nullptr;
  }
  // Call this after the slate has unset the switches. With active false the sidecar arms but only
  // watches, as ws_sidecar_active_mode() confirms. The odd routine and callback addresses carry
  // the Thumb bit.
  static void arm(bool active) {
    setenv("GBAVANTRO_WS_SIDECAR", "1", 1);
    setenv("GBAVANTRO_WS_SC_DRAW_METATILE", "0x03001001", 1);
    setenv("GBAVANTRO_WS_SC_TILEMAP_PTRS", "0x03000100", 1);
    setenv("GBAVANTRO_WS_SC_MAPHEADER", "0x03000200", 1);
    setenv("GBAVANTRO_WS_SC_CURCOORDS", "0x03000300", 1);
    setenv("GBAVANTRO_WS_SC_MAIN_STATE", "0x03000400", 1);
    setenv("GBAVANTRO_WS_SC_FIELD_CALLBACK", "0x08001235", 1);
    if (active) setenv("GBAVANTRO_WS_SC_ACTIVE", "1", 1);
    gbavantro::ws_sidecar_init_from_env();
  }
  static void enter_routine(std::uint32_t r1, std::int32_t mx, std::int32_t my) {
    g_cpu.R[1] = r1;
    g_cpu.R[2] = static_cast<std::uint32_t>(mx);
    g_cpu.R[3] = static_cast<std::uint32_t>(my);
    g_runtime_fn_entry_hook(kRoutine);
  }
  gbavantro::testing::WsCleanSlate slate;  // first: set up before the case, put back after
  std::unique_ptr<gba::GbaBus> bus;
};

// The master switch alone is not enough: the message names the absent switch and neither hook is
// installed.
TEST_F(Sidecar, StaysUnarmedWithoutItsRequiredAddresses) {
  setenv("GBAVANTRO_WS_SIDECAR", "1", 1);
  ::testing::internal::CaptureStderr();
  gbavantro::ws_sidecar_init_from_env();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("not armed"), std::string::npos);
  EXPECT_NE(err.find("GBAVANTRO_WS_SC_DRAW_METATILE"), std::string::npos);
  EXPECT_FALSE(gbavantro::ws_sidecar_enabled());
  EXPECT_EQ(g_ws_tilemap_provider, nullptr);
  EXPECT_EQ(g_runtime_fn_entry_hook, nullptr);
}

// Both are given the same routine address, and there is one entry hook to hold. The probe takes it
// first, so the sidecar has something to replace and must warn. One capture spans both calls
// because arm() does not capture stderr here.
TEST_F(Sidecar, ArmingTakesTheEntryHookOverFromTheProbe) {
  setenv("GBAVANTRO_WS_PROBE_DRAW_METATILE", "0x03001001", 1);
  ::testing::internal::CaptureStderr();
  gbavantro::ws_provenance_init_from_env();
  arm(false);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ws-sidecar] WARNING: fn-entry hook already installed by another probe; "
                     "sidecar overriding\n"),
            std::string::npos);
  EXPECT_NE(err.find("0x03001000"), std::string::npos);
  EXPECT_EQ(g_runtime_fn_entry_hook, &ws_sidecar_fn_entry_hook);
  EXPECT_EQ(g_ws_tilemap_provider, &ws_sidecar_provider_adapter);
  EXPECT_TRUE(gbavantro::ws_sidecar_enabled());
  EXPECT_FALSE(gbavantro::ws_sidecar_active_mode());
}

TEST_F(Sidecar, RoutineEntryOwnsFourCellsWrappingAtTheBufferEnd) {
  arm(false);
  // The cells are 1023, 1024, 1055 and 1056 modulo 1024, hence 1023, 0, 31 and 32. A metatile is
  // two tiles wide and high, so (3, -2) covers world x 6 to 7 and y -4 to -3.
  enter_routine(1023, 3, -2);
  const SidecarState& s = state();
  EXPECT_EQ(s.draws, 1u);
  const std::uint32_t cells[4] = {1023, 0, 31, 32};
  const std::int16_t wx[4] = {6, 7, 6, 7};
  const std::int16_t wy[4] = {-4, -4, -3, -3};
  for (int q = 0; q < 4; ++q) {
    EXPECT_EQ(s.owner[cells[q]].valid, 1) << q;
    EXPECT_EQ(s.owner[cells[q]].world_x, wx[q]) << q;
    EXPECT_EQ(s.owner[cells[q]].world_y, wy[q]) << q;
  }
  g_runtime_fn_entry_hook(kRoutine + 4);  // other functions are ignored
  EXPECT_EQ(state().draws, 1u);
}

TEST_F(Sidecar, PassiveSyncFillsTheCacheThatTheProviderDoesNotTrust) {
  arm(false);
  enter_routine(2 * 32 + 4, 5, 3);  // cells (2,4) (2,5) (3,4) (3,5) hold world (10..11, 6..7)
  for (std::uint32_t k = 0; k < 3; ++k) put16(kBuffers[k] + 2 * (2 * 32 + 4), static_cast<std::uint16_t>(0x100 + k));
  gbavantro::ws_sidecar_sync_frame();
  const SidecarState& s = state();
  EXPECT_EQ(s.syncs, 1u);
  // Fills are counted per world tile, not per layer: four tiles, although each has three entries.
  EXPECT_EQ(s.cache_fills, 4u);
  const std::uint32_t cell = cache_cell(10, 6);
  EXPECT_EQ(s.cache_valid[cell], 1);
  EXPECT_EQ(s.cache[0][cell], 0x100);
  EXPECT_EQ(s.cache[2][cell], 0x102);
  // A passive copy is marked valid but carries no world tag, and this is what keeps the provider
  // from serving it.
  EXPECT_EQ(s.cache_world[cell], kNoWorld);

  // Camera and registers are supplied by hand, so the refusals below cannot be put down to either
  // being absent.
  state().cam_valid = true;
  state().io_raw = bus->io.regs.data();
  std::uint16_t entry = 0;
  for (int x = -16; x < 256; x += 8) EXPECT_EQ(gbavantro::ws_sidecar_tilemap_entry(1, x, 0, &entry), 0);
}

TEST_F(Sidecar, ProviderMapsScreenPixelsToWorldTilesAroundTheCamera) {
  arm(false);
  SidecarState& s = state();
  s.cam_valid = true;
  s.cam_w0x = 40;
  s.cam_w0y = 0;
  s.io_raw = bus->io.regs.data();  // BG1HOFS and BG1VOFS 0
  // Column base 12 is brought within 16 of 40: 44. Pixel x -8 is world x 43; row base 14.
  const std::uint32_t cell = cache_cell(43, 14);
  s.cache_valid[cell] = 1;
  s.cache_world[cell] = world_word(43, 14);
  // Layer index 1 belongs to BG2, so the lookups below ask for background 2.
  s.cache[1][cell] = 0x2345;
  const std::uint64_t calls = gbavantro::g_prov_calls;
  std::uint16_t entry = 0;
  EXPECT_EQ(ws_sidecar_provider_adapter(2, -8, 0, &entry), 1);
  EXPECT_EQ(entry, 0x2345);
  EXPECT_EQ(gbavantro::g_prov_hits, 1u);
  // Division by 8 has to round down: -9 gives -2 and so 44 - 2 = 42. Rounding towards zero would
  // give -1 and wrongly hit the tile cached at 43.
  EXPECT_EQ(ws_sidecar_provider_adapter(2, -9, 0, &entry), 0);  // world x 42: not cached
  EXPECT_EQ(ws_sidecar_provider_adapter(0, -8, 0, &entry), 0);  // BG0 is never supplied
  EXPECT_EQ(ws_sidecar_provider_adapter(2, -8, 0, nullptr), 0);
  // Refused lookups count as calls too, so all four are included, while only the first was a hit.
  EXPECT_EQ(gbavantro::g_prov_calls, calls + 4);
}

TEST_F(Sidecar, ActiveFillOffTheFieldScreenOnlySetsThePillarbox) {
  arm(true);
  // The callback word is 4 bytes into the main state. The map header is set as well, so the
  // foreign callback alone decides that this is not the field screen.
  put32(kMainState + 4, 0x08005555);
  put32(kMapHeader, 0x08400000);
  gbavantro::ws_sidecar_active_fill();
  EXPECT_EQ(g_ws_pillarbox, 1);
  EXPECT_EQ(state().active_calls, 0u);
  EXPECT_EQ(valid_cache_cells(), 0u);
}

TEST_F(Sidecar, ActiveFillCallsTheRoutineBeyondTheScreenAndRestoresTheGame) {
  arm(true);
  // The Thumb bit in the stored callback must not spoil the comparison with the configured
  // address.
  put32(kMainState + 4, kFieldCallback | 1);
  put32(kMapHeader, 0x08400000);
  put16(kCoords, 20);  // player metatile (20, 10): camera world (26, 11), metatiles from (13, 5)
  put16(kCoords + 2, 10);
  bus->io.regs[kBg1Hofs] = 0;
  for (std::uint32_t i = 0; i < 128; ++i) bus->vram[0xC000 + i] = static_cast<std::uint8_t>(i);
  // Starts at 1 so that the 0 expected later must come from the fill.
  g_ws_pillarbox = 1;
  g_runtime_ram_dispatch_hook = &fake_routine;
  g_runtime_shadow_tick = 0;
  g_cpu.R[0] = 0x1111;
  g_cpu.R[5] = 0x5555;
  g_cpu.cpsr = 0x1F;

  gbavantro::ws_sidecar_active_fill();

  // A reference, not a copy, so the last check in this case sees the counters after the second
  // fill.
  const SidecarState& s = state();
  EXPECT_EQ(g_ws_pillarbox, 0);
  EXPECT_TRUE(s.cam_valid);
  // The player's metatile (20, 10) starts at world tile (40, 20); the camera origin is 14 tiles
  // left of that and 9 above.
  EXPECT_EQ(s.cam_w0x, 26);
  EXPECT_EQ(s.cam_w0y, 11);
  EXPECT_EQ(g_routine_calls, 13 * 9);
  EXPECT_EQ(s.active_calls, 13u * 9u);
  // 117 calls bring in four world tiles each, 468 in all.
  EXPECT_EQ(s.cache_fills, 13u * 9u * 4u);
  // The game's state is as it was.
  EXPECT_EQ(g_cpu.R[0], 0x1111u);
  EXPECT_EQ(g_cpu.R[5], 0x5555u);
  EXPECT_EQ(g_cpu.cpsr, 0x1Fu);
  EXPECT_EQ(g_runtime_shadow_tick, 0u);
  for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(get32(kTilemapPtrs + 4 * k), kBuffers[k]);
  for (std::uint32_t i = 0; i < 128; ++i) ASSERT_EQ(bus->vram[0xC000 + i], i);
  // Metatile (9, 6) lies left of the screen: its bottom-right world tile (19, 13) in BG2.
  const std::uint32_t cell = cache_cell(19, 13);
  EXPECT_EQ(s.cache_world[cell], world_word(19, 13));
  // Layer 1, quarter 3, my 6 and mx 9 give 0x4000 + 0x3000 + 0x180 + 9 = 0x7189. Unlike a passive
  // copy, the entry carries its world tag.
  EXPECT_EQ(s.cache[1][cell], (1u << 14) | (3u << 12) | (6u << 6) | 9u);

  // A second fill finds everything cached and calls nothing.
  gbavantro::ws_sidecar_active_fill();
  EXPECT_EQ(s.active_calls, 13u * 9u);
}

// A report needs an armed sidecar and a non-empty path. Before any draw it is still written, but
// says that no central cell has an owner.
TEST_F(Sidecar, VerifyReportListsTheWidenedSpan) {
  gbavantro::testing::TempDir dir;
  EXPECT_FALSE(gbavantro::ws_sidecar_dump(dir.file("r.txt").c_str(), 80));  // not armed
  arm(false);
  EXPECT_FALSE(gbavantro::ws_sidecar_dump("", 80));
  const std::string empty_path = dir.file("empty.txt");
  ASSERT_TRUE(gbavantro::ws_sidecar_dump(empty_path.c_str(), 80));
  std::ifstream empty(empty_path);
  std::stringstream empty_text;
  empty_text << empty.rdbuf();
  EXPECT_NE(empty_text.str().find("central slot not owned yet (no field draw seen)\n"), std::string::npos);

  // The routine drew metatile (7, 4) at buffer cell 0: world origin (14, 8) at scroll 0.
  enter_routine(0, 7, 4);
  const std::string path = dir.file("report.txt");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(gbavantro::ws_sidecar_dump(path.c_str(), 12));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ws-sidecar] wrote " + path + " (cache_filled=0 resolved=0/34)"), std::string::npos);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string r = text.str();
  EXPECT_EQ(r.rfind("# widescreen sidecar verify report\n"
                    "draws=1 syncs=0 active_calls=0 cache_filled=0/2048 extra_px=12\n"
                    "provider_calls=",
                    0),
            0u);
  EXPECT_NE(r.find("DISPCNT=0x0000 mode=0\nBG0CNT=0x0000 prio=0 charBase=0(0x00000) scrBase=0(0x00000) size=0(256x256)\n"),
            std::string::npos);
  EXPECT_NE(r.find("BG1 hofs=0 vofs=0  world_origin(scan)=(14,8)\n"), std::string::npos);
  // The single draw owns cells 0, 1, 32 and 33, so the centre cell at column 15, row 10 has no
  // owner and the origin comes from the scan instead.
  EXPECT_NE(r.find("owner_slots=4/1024  center_slot(rc=15,rr=10) owned=NO ref_world=(0,0)\n"
                   "world_origin(center-sample)=FALLBACK-TO-ANCHOR\n"),
            std::string::npos);
  // The listed row is 10 tiles below the origin, 8 + 10 = 18, and offset -2 is world x 14 - 2 =
  // 12. Nothing resolves because no sync or fill has put tiles in the cache.
  EXPECT_NE(r.find("  -2  (12,18)  no  0x0000  <margin>\n"), std::string::npos);
  EXPECT_NE(r.find("   0  (14,18)  no  0x0000\n"), std::string::npos);
  EXPECT_NE(r.find("\nSUMMARY: span=34  resolved_from_cache=0  world_tiles_consecutive(no-alias)=YES\n"),
            std::string::npos);
}

}  // namespace

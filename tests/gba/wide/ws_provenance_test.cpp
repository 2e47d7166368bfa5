// The provenance probe: arming, what one routine entry records, and the report's alias map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "gba/bus/gba_bus.h"
#include "gba/widescreen/ws_provenance.h"
#include "gba/widescreen/ws_provenance_state.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "support/temp_dir.h"
#include "ws_clean_slate.h"

namespace {

using namespace gbavantro::ws_provenance_internal;

// The switch carries 0x08002001; bit 0 marks Thumb code, while the armed line and the entry hook
// use this even address.
constexpr std::uint32_t kRoutine = 0x08002000;
constexpr std::uint32_t kBg1Hofs = 0x14;

// Each case arms the probe through environment switches, plays routine entries by setting
// registers and calling the installed hook, then reads the recorded owners or the text of a
// report. The bus has to be active because the report prints scroll registers and camera memory
// from it.
class Provenance : public ::testing::Test {
 protected:
  void SetUp() override {
    bus = std::make_unique<gba::GbaBus>();
    gbavantro::set_active_bus(bus.get());
  }
  // The active pointer is cleared before the fixture's members are destroyed, so it does not
  // outlive the bus it names.
  void TearDown() override { gbavantro::set_active_bus(nullptr); }
  static void arm(bool with_camera_and_state) {
    setenv("GBAVANTRO_WS_PROBE_DRAW_METATILE", "0x08002001", 1);
    if (with_camera_and_state) {
      setenv("GBAVANTRO_WS_PROBE_CAMERA", "0x03000040", 1);
      setenv("GBAVANTRO_WS_PROBE_MAIN_STATE", "0x03000080", 1);
      setenv("GBAVANTRO_WS_PROBE_FIELD_CALLBACK", "0x08000101", 1);
    }
    ::testing::internal::CaptureStderr();
    gbavantro::ws_provenance_init_from_env();
    armed_line = ::testing::internal::GetCapturedStderr();
  }
  // The hook pointer is null until arm() has run, so arm first. r1 carries the buffer cell, r2 and
  // r3 the metatile coordinates; the casts keep negative values in two's complement.
  static void enter(std::uint32_t r1, std::int32_t mx, std::int32_t my) {
    g_cpu.R[1] = r1;
    g_cpu.R[2] = static_cast<std::uint32_t>(mx);
    g_cpu.R[3] = static_cast<std::uint32_t>(my);
    g_runtime_fn_entry_hook(kRoutine);
  }
  std::string report(int extra_px) {
    const std::string path = dir.file("probe.txt");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(gbavantro::ws_provenance_dump(path.c_str(), extra_px));
    last_stderr = ::testing::internal::GetCapturedStderr();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  gbavantro::testing::WsCleanSlate slate;  // first: set up before the case, put back after
  std::unique_ptr<gba::GbaBus> bus;
  gbavantro::testing::TempDir dir;
  std::string last_stderr;
  // Static because arm() is; the text stays from case to case until the next arm().
  static inline std::string armed_line;
};

// A routine address of "0" counts as unset: nothing is logged or hooked, and a report is refused.
TEST_F(Provenance, StaysDormantWithoutTheRoutineSwitch) {
  setenv("GBAVANTRO_WS_PROBE_DRAW_METATILE", "0", 1);
  ::testing::internal::CaptureStderr();
  gbavantro::ws_provenance_init_from_env();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(gbavantro::ws_provenance_armed());
  EXPECT_EQ(g_runtime_fn_entry_hook, nullptr);
  EXPECT_FALSE(gbavantro::ws_provenance_dump(dir.file("x.txt").c_str(), 8));
}

TEST_F(Provenance, RoutineEntryRecordsSignedMetatilesInFourCells) {
  arm(true);
  EXPECT_NE(armed_line.find("0x08002000"), std::string::npos);
  EXPECT_NE(armed_line.find("0x03000040"), std::string::npos);
  EXPECT_NE(armed_line.find("0x08000100"), std::string::npos);
  // Cell 31 is the last column of row 0, and the other cells are plain offsets of 1, 32 and 33
  // with no wrap inside the row: 32, 63 and 64. The owner word packs y above x, so (-1, 2) becomes
  // 0x0002FFFF.
  enter(31, -1, 2);
  const ProbeState& s = state();
  for (const std::uint32_t cell : {31u, 32u, 63u, 64u}) {
    EXPECT_EQ(s.owner[cell].valid, 1) << cell;
    EXPECT_EQ(s.owner[cell].metatile, 0x0002FFFFu) << cell;
    EXPECT_EQ(s.owner[cell].x(), -1);
    EXPECT_EQ(s.owner[cell].y(), 2);
  }
  EXPECT_EQ(s.owner[30].valid, 0);
  EXPECT_EQ(s.draws, 1u);
}

TEST_F(Provenance, AliasMapMarksSecondAppearancesOfBufferColumns) {
  arm(false);
  // Row 0 of the buffer: column c holds metatile x = c / 2 (what a 256-pixel ring holds with
  // the camera at the left edge of the world).
  for (std::uint32_t c = 0; c < 32; c += 2) enter(c, static_cast<std::int32_t>(c / 2), 0);
  bus->io.regs[kBg1Hofs] = 248;  // base column 31
  // 12 extra pixels round up to 2 tiles a side, so the span is 2 + 30 + 2 = 34 tiles over a ring
  // of 32 columns. Offsets 30 and 31 come back to columns 29 and 30, already listed at -2 and -1,
  // and count as aliases even though their owners are wrong too.
  const std::string r = report(12);  // E = 2: columns 29 .. 62
  EXPECT_EQ(r.rfind("# widescreen tilemap-provenance report\n", 0), 0u);
  EXPECT_NE(r.find("BG1 HOFS=248 VOFS=0 (tilecol=31 tilerow=0)\n"), std::string::npos);
  EXPECT_EQ(r.find("main callback"), std::string::npos);  // no main-state address: no line
  EXPECT_EQ(r.find("camera@"), std::string::npos);
  EXPECT_NE(r.find("valid_slots=64/1024  incoherent_cols=0  incoherent_rows=0\n"), std::string::npos);
  EXPECT_NE(r.find("# expanded-span alias map: BG1, base_col=31 base_row=0 ref_world_x=15 extra_tiles=2\n"),
            std::string::npos);
  EXPECT_NE(r.find("  -2       29   (14,0)  14  green(ok)  <margin>\n"), std::string::npos);
  EXPECT_NE(r.find("   0       31   (15,0)  15  green(ok)\n"), std::string::npos);
  EXPECT_NE(r.find("   1        0   (0,0)  16  RED(wrong-owner)\n"), std::string::npos);
  EXPECT_NE(r.find("  30       29   (14,0)  30  YELLOW(alias)  <margin>\n"), std::string::npos);
  EXPECT_NE(r.find("  31       30   (15,0)  31  YELLOW(alias)  <margin>\n"), std::string::npos);
  // Offsets -2 to 0 are green, 1 to 29 wrong and 30 to 31 aliases, which makes 34. Only offset 0
  // of the central 30 is correct.
  EXPECT_NE(r.find("\nSUMMARY: span=34 tiles  green=3  alias=2  wrong=29  untracked=0\n"
                   "  central(30 tiles): correct=1 incorrect=29   margins(4 tiles): seam(alias|wrong|untracked)=2\n"),
            std::string::npos);
  EXPECT_NE(r.find("ring cannot supply a 264-px span."), std::string::npos);
  EXPECT_NE(last_stderr.find("[ws-probe] wrote "), std::string::npos);
  EXPECT_NE(last_stderr.find("(draws=16 alias=2)"), std::string::npos);
}

// One tile a side gives 1 + 30 + 1 = 32 columns, exactly the ring, so no column can repeat. The
// camera and callback words read as zero because the case writes nothing there.
TEST_F(Provenance, OneExtraTileListsEveryColumnOnce) {
  arm(true);
  for (std::uint32_t c = 0; c < 32; c += 2) enter(c, static_cast<std::int32_t>(c / 2), 0);
  const std::string r = report(8);
  EXPECT_NE(r.find("alias=0"), std::string::npos);
  EXPECT_NE(r.find("main callback=0x00000000  field_screen=no/unknown\n"), std::string::npos);
  EXPECT_NE(r.find("camera@0x03000040: 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000\n"),
            std::string::npos);
}

}  // namespace

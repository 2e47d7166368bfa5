// The internal reference points of BG2 and BG3: they advance by PB/PD each rendered line and
// reload from the registers at line 0 or after a write.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gba/ppu/gba_ppu.h"
#include "ppu_scene.h"

namespace {

using namespace ppu_test;

// Mode 3 with BG2 walking straight down the bitmap: pixel 0 of a rendered line shows bitmap
// row (reference y >> 8), so the picture tells which reference point the line used.
struct LatchRig {
  Scene s;
  gba::GbaPpu ppu;
  LatchRig() {
    for (int y = 0; y < 160; ++y) s.vram16(y * 480, static_cast<std::uint16_t>(y));
    s.reg16(BG2PA, 256);
    s.reg16(BG2PD, 256);
    s.dispcnt = 0x0403;
  }
  void render(std::uint32_t line) {
    ppu.render_scanline(line, s.dispcnt, s.io.data(), s.vram.data(), s.oam.data(), s.pal.data());
  }
  // Bitmap row shown at pixel 0 of a rendered line (the colour is the row number).
  int row_shown(std::uint32_t line) const {
    const std::uint8_t* p = ppu.working_frame.data() + line * 720;
    return (p[0] >> 3) | ((p[1] >> 3) << 5);
  }
};

TEST(AffineLatch, ReferencePointAdvancesPerLineIgnoringLaterRegisterContents) {
  LatchRig rig;
  rig.s.reg32(BG2Y, 10 << 8);
  rig.render(0);
  rig.s.reg32(BG2Y, 100 << 8);  // changed without a write notification: not taken
  rig.render(1);
  rig.render(2);
  EXPECT_EQ(rig.row_shown(0), 10);
  EXPECT_EQ(rig.row_shown(1), 11);
  EXPECT_EQ(rig.row_shown(2), 12);
}

TEST(AffineLatch, WriteBetweenLinesTakesEffectOnTheNextLine) {
  LatchRig rig;
  for (std::uint32_t l = 0; l < 50; ++l) rig.render(l);
  rig.s.reg32(BG2Y, 3 << 8);
  rig.ppu.note_affine_reference_write(2, true);
  rig.render(50);
  rig.render(51);
  EXPECT_EQ(rig.row_shown(49), 49);
  EXPECT_EQ(rig.row_shown(50), 3);
  EXPECT_EQ(rig.row_shown(51), 4);
}

TEST(AffineLatch, AWriteToYAloneReloadsOnlyY) {
  LatchRig rig;
  rig.s.reg32(BG2X, 0);
  rig.render(0);
  rig.s.reg32(BG2X, 7 << 8);   // not notified
  rig.s.reg32(BG2Y, 20 << 8);
  rig.ppu.note_affine_reference_write(2, true);
  rig.render(1);
  EXPECT_EQ(rig.ppu.bg2_latch.ref_x, 0);          // x kept (PB is 0)
  EXPECT_EQ(rig.ppu.bg2_latch.ref_y, 21 << 8);    // reloaded, then advanced by PD
}

TEST(AffineLatch, SkippedLinesStillAdvanceThePoint) {
  LatchRig rig;
  rig.s.reg16(BG2PB, 3);
  rig.render(0);
  rig.render(7);
  const std::int32_t before = rig.ppu.bg2_latch.ref_x;
  rig.render(10);  // lines 8 and 9 were never rendered
  EXPECT_EQ(rig.ppu.bg2_latch.ref_x, before + 2 * 3 + 3);
  EXPECT_EQ(rig.row_shown(10), 10);
}

TEST(AffineLatch, OtherBackgroundsAreIgnoredAndBg3HasItsOwnLatch) {
  gba::GbaPpu ppu;
  ppu.note_affine_reference_write(0, false);
  ppu.note_affine_reference_write(3, false);
  EXPECT_FALSE(ppu.bg2_latch.x_written);
  EXPECT_TRUE(ppu.bg3_latch.x_written);
  EXPECT_FALSE(ppu.bg3_latch.y_written);
}

TEST(AffineLatch, RenderUsesTheRegistersAloneAndChangesNothing) {
  LatchRig rig;
  rig.s.reg32(BG2Y, 5 << 8);
  std::vector<std::uint8_t> out(240 * 160 * 3);
  rig.ppu.render(out.data(), rig.s.dispcnt, rig.s.io.data(), rig.s.vram.data(), rig.s.oam.data(), rig.s.pal.data());
  EXPECT_EQ((out[40 * 720] >> 3) | ((out[40 * 720 + 1] >> 3) << 5), 45);
  EXPECT_EQ(rig.ppu.bg2_latch.last_line, -1);
}

}  // namespace

// The cadence recorder: ring positions, the summary's figures and the dump's rows.
#include "host/window/present_cadence.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace gbavantro {
namespace {

// Feeds PresentCadenceRecorder invented clock values, so every figure can be worked out by hand.
// Each record takes the ticks before and after a present and a fullscreen flag; the block time
// comes from that pair, the gap from the previous record's first tick. One case reads the summary
// line, the other overfills the ring and reads the dumped file back.
constexpr std::uint64_t kMicrosecondTicks = 1000000;  // a counter in microseconds

TEST(PresentCadence, SummaryFiguresWithoutCompositorTiming) {
  PresentCadenceRecorder rec(kMicrosecondTicks, "unused.csv");
  std::uint64_t t = 5000;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 10; ++i) {
    // Present i blocks for 100 * (i + 1) us, and the even ones count as fullscreen, hence fs=5/10.
    rec.record(t, t + 100 * (i + 1), i % 2 == 0);
    t += 20000;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[present-cadence] first present\n");
  char line[256];
  rec.summary(line, sizeof line);
  // blocks 100..1000: p50 index 4 -> 500, p95 index 8 -> 900; nine gaps of 20 ms -> 50 fps
  EXPECT_STREQ(line,
               "[present-cadence] n=10 fps=50.00 block_us p50=500 p95=900 max=1000 gap_us p50=20000 "
               "rdel{0:0 1:0 2:0 3:0 4:0 5+:0 na:10} dwm_hz=0.00 fs=5/10");
  // The first present has no predecessor; its gap is stored as 0 and stays out of the summary's
  // gap figures.
  EXPECT_EQ(rec.at(0).gap, 0u);
  EXPECT_EQ(rec.at(1).gap, 20000u);
}

TEST(PresentCadence, DumpKeepsTheLastRingfulOldestFirst) {
  testing::TempDir dir;
  const std::string path = dir.file("cadence.csv");
  {
    PresentCadenceRecorder rec(kMicrosecondTicks, path);
    for (std::uint64_t i = 0; i < 20000; ++i) rec.record(i * 1000, i * 1000 + 10, false);
    rec.dump();
  }
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "idx,t_ms,gap_us,block_us,dwm_refresh,rdelta,fullscreen");
  std::getline(in, line);
  // Of 20000 records the last 16384 remain, so the oldest is 20000 - 16384 = 3616. Times count
  // from that row, yet its gap is still 1000: it was stored when recorded, before record 3615 was
  // overwritten.
  EXPECT_EQ(line, "3616,0.000,1000,10,0,-1,0");
  std::size_t rows = 1;
  std::string last = line;
  while (std::getline(in, line)) {
    ++rows;
    last = line;
  }
  EXPECT_EQ(rows, kCadenceRing);
  EXPECT_EQ(last, "19999,16383.000,1000,10,0,-1,0");
}

}  // namespace
}  // namespace gbavantro

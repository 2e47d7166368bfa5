// The run services' pure parts: trace lines, state file names, the resize-driven view's sizes,
// the WRAM trace's bounds and first pass, and the frame-phase ring's wrap.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runner/debug_modes/dev_records.h"
#include "runner/debug_modes/input_trace.h"
#include "runner/window/resize_view.h"
#include "runner/services/slot_states.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

// Each row states whether the line should parse and, if so, which frame and key bits come out. For
// a refused row the frame and keys are only fillers and are not compared.
TEST(InputTrace, LinesParseOnlyWithinTheirRanges) {
  struct Case {
    const char* line;
    bool ok;
    std::uint64_t frame;
    std::uint16_t keys;
  };
  // The accepted rows sit on the limits: 0x3FF has all ten key bits set, and 18446744073709551615
  // is the largest 64-bit frame. The "-1" and " 1" rows matter because strtoull alone would take
  // both, skipping the space and wrapping -1 round to that same largest value.
  const Case cases[] = {
      {"0,0x03FF", true, 0, 0x3FF},
      {"12,0x3fe trailing text", true, 12, 0x3FE},
      {"18446744073709551615,0x0000", true, 18446744073709551615ull, 0},
      {"0,0x400", false, 0, 0},                      // more than ten key bits
      {"12,3FF", false, 0, 0},                       // no 0x
      {"123456789012345678901,0x3FF", false, 0, 0}, // 21 digits: past 64 bits
      {"-1,0x3FF", false, 0, 0},
      {" 1,0x3FF", false, 0, 0},
      {"1;0x3FF", false, 0, 0},
      {"1,0x", false, 0, 0},
      {"1,0xFFFFFFFFFFFFFFFFFFFF", false, 0, 0},  // out of range for strtoul
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<ReplayEvent> e = parse_trace_line(c.line);
    // This has to stop the test on a mismatch, since the checks below read through the optional,
    // which must not be empty there.
    ASSERT_EQ(e.has_value(), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(e->frame, c.frame) << c.line;
    EXPECT_EQ(e->keys, c.keys) << c.line;
  }
}

TEST(InputTrace, FilesSkipCommentsKeepOrderAndRefuseAFallingFrame) {
  // One input mixes a CRLF header, an empty line and a last line with no newline, and must still
  // give three events.
  const TraceParse ok = parse_input_trace("# gbavantro-keyinput-v1\r\n\n5,0x3FF\n5,0x3FE\n9,0x3FF");
  EXPECT_FALSE(ok.bad_line);
  ASSERT_EQ(ok.events.size(), 3u);
  EXPECT_EQ(ok.events[1].keys, 0x3FE);  // two events of one frame: both kept, the later wins
  const TraceParse falling = parse_input_trace("20,0x3FF\n10,0x3FF\n");
  ASSERT_TRUE(falling.bad_line);
  // The parser hands back the text of the line that broke the order. Frame 10 after 20 is refused,
  // while 5 after 5 above is allowed, so frames may repeat but not fall.
  EXPECT_EQ(*falling.bad_line, "10,0x3FF");
  EXPECT_TRUE(parse_input_trace("# only a header\n\n").events.empty());
}

TEST(StatePaths, ReplaceTheLastExtensionOfTheFileName) {
  EXPECT_EQ(slot_state_path("saves/velocaria_usa.sav", 3), "saves/velocaria_usa.state3");
  EXPECT_EQ(slot_state_path("saves/game", 1), "saves/game.state1");
  EXPECT_EQ(suspend_state_path("saves/game"), "saves/game.suspend.state");
  EXPECT_EQ(suspend_pending_path("saves/game"), "saves/game.suspend.pending");
  EXPECT_EQ(slot_state_path("a.b/game", 10), "a.b/game.state10");  // a dot in a folder is no extension
  // Just the last extension goes: ".sav" is replaced and ".tar" stays part of the name.
  EXPECT_EQ(suspend_state_path("x.tar.sav"), "x.tar.suspend.state");
}

TEST(ResizeView, AspectAndDensitySizes) {
  const ResizeLimits limits = resize_limits(576, 864);
  // The short side stays at the native size and the other follows the drawable, rounded to
  // nearest: 160 * 1920 / 1080 = 284.4 gives 284, and below 240 * 1920 / 1080 = 426.7 gives 427.
  const ViewSize wide = aspect_view_size(1920, 1080, limits);
  EXPECT_EQ(wide.width, 284u);
  EXPECT_EQ(wide.height, 160u);
  const ViewSize tall = aspect_view_size(1080, 1920, limits);
  EXPECT_EQ(tall.width, 240u);
  EXPECT_EQ(tall.height, 427u);
  const ViewSize native = aspect_view_size(720, 480, limits);
  EXPECT_EQ(native.width, 240u);
  EXPECT_EQ(native.height, 160u);
  // A zero width has no usable aspect, so the native width is expected.
  const ViewSize none = aspect_view_size(0, 480, limits);
  EXPECT_EQ(none.width, 240u);
  // Limits out of range are used clamped.
  EXPECT_EQ(resize_limits(0, 0).max_width, 240u);
  EXPECT_EQ(resize_limits(100, 100).max_height, 160u);
  EXPECT_EQ(resize_limits(1000, 1000).max_width, 576u);
  EXPECT_EQ(aspect_view_size(1920, 1080, resize_limits(100, 100)).width, 240u);
  // Density: the drawable's own scale wins when it is smaller than the physical one.
  const ViewSize dense = density_view_size(1920, 1080, limits, {0.5, 4.0, 1.0});
  // The width limit decides here, as 3.33 is above both 1.25 and 2. The same factor gives the
  // height: 1080 / 3.33 = 324.
  EXPECT_EQ(dense.width, 576u);  // k = max(1920/576, 1080/864, 2) = 3.33: 1920 / 3.33 = 576
  EXPECT_EQ(dense.height, 324u);
}

// A file that cannot be opened reads as an empty string, so the caller's comparison fails.
std::string read_all(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WramTrace, BoundsDropRegionsAndTheFirstPassOnlyFillsShadows) {
  testing::TempDir dir;
  const std::string path = dir.file("t.jsonl");
  std::vector<std::uint8_t> ewram(16, 0);
  std::vector<std::uint8_t> iwram(16, 0);
  {
    std::string error;
    std::unique_ptr<platform::KeptOutput> out = platform::KeptOutput::open("[test] WRAM trace", path, &error);
    ASSERT_TRUE(out) << error;
    // Both ends of the watched range lie in the 0x03000000 block, so the region added at
    // 0x02000000 falls outside and is not counted.
    WramTrace trace(std::move(out), 0x03000000, 0x03007FFF);
    trace.add_region(0x02000000, ewram.data(), ewram.size());
    // The trace reads through this pointer on every pass, so the vector must outlive it and must
    // not be resized.
    trace.add_region(0x03000000, iwram.data(), iwram.size());
    EXPECT_EQ(trace.region_count(), 1u);
    // Set before the first pass, so the step from 0 to 7 is not logged; the 7 shows up later as
    // the first "old" value.
    iwram[2] = 7;
    trace.pass();  // fills the shadows
    iwram[2] = 8;
    ewram[0] = 1;
    trace.pass();
    // Going back to 7 is still a change, because each pass compares with the one before it and not
    // with the first.
    iwram[2] = 7;
    trace.pass();
    EXPECT_TRUE(trace.finish());
  }
  EXPECT_EQ(read_all(path),
            "{\"f\":1,\"adr\":\"0x03000002\",\"old\":\"0x07\",\"val\":\"0x08\"}\n"
            "{\"f\":2,\"adr\":\"0x03000002\",\"old\":\"0x08\",\"val\":\"0x07\"}\n");
}

TEST(FramePhase, TheNewestRecordsOldestFirstAndAZeroFirstGuestTime) {
  testing::TempDir dir;
  FramePhaseRing ring;
  const std::uint64_t total = 20000;
  for (std::uint64_t i = 0; i < total; ++i) {
    // Frames start 100000 apart and their last stamp is 5000 after the start. The guest time is
    // the gap from the previous frame's last stamp: 95000, written as 95 us.
    const std::uint64_t t = 1000000 + i * 100000;
    ring.record(i, t, t + 1000, t + 2000, t + 3000, t + 4000, t + 5000, i * 1000);
  }
  std::uint64_t rows = 0;
  ASSERT_TRUE(ring.write_csv(dir.file("p.csv"), &rows));
  EXPECT_EQ(rows, FramePhaseRing::kEntries);
  std::ifstream in(dir.file("p.csv"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "frame,guest_us,render_us,present_us,audio_us,pump_us,pacer_us,compile_us");
  std::getline(in, line);
  // The oldest kept row still shows 95 and a compile time of 1, both differences from a frame that
  // no longer has a row.
  EXPECT_EQ(line, std::to_string(total - FramePhaseRing::kEntries) + ",95,1,1,1,1,1,1");
  std::size_t count = 1;
  std::string last = line;
  while (std::getline(in, line)) {
    ++count;
    last = line;
  }
  EXPECT_EQ(count, FramePhaseRing::kEntries);
  EXPECT_EQ(last.substr(0, last.find(',')), std::to_string(total - 1));

  FramePhaseRing first;
  // With no earlier frame to measure from, the guest time must be 0 and not 5, which the start
  // stamp of 5000 would give.
  first.record(0, 5000, 6000, 7000, 8000, 9000, 10000, 0);
  ASSERT_TRUE(first.write_csv(dir.file("q.csv"), &rows));
  EXPECT_NE(read_all(dir.file("q.csv")).find("\n0,0,1,1,1,1,1,0\n"), std::string::npos);
}

}  // namespace
}  // namespace gbavantro

// The game window end to end under a private X server: what the window shows, captured from the
// screen, against the headless picture of the same frames.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "host/support/reference_screen.h"
#include "host/support/x_session.h"
#include "runner/e2e/support/image_decode.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"
#include "support/outside_tool.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::Capture;
using testing::ProgramResult;
using testing::ProgramRun;

// Compares what the window puts on the X screen with a picture obtained another way. The headless
// runs give the title as a PNG, and a paused window run gives a capture of the same title. One
// test expects the plain picture enlarged three times, one passes its pixels through the reference
// screen models first, and one enlarges a wide view's window and checks the border colour above
// the picture. Captures are taken from the callback while the program still runs; exit codes and
// logs are judged after it has ended.
const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
constexpr const char* kTitle = "Velocaria (USA)";
constexpr const char* kTitleSearch = "^Velocaria";  // xdotool takes a regular expression
constexpr int kScale = 3;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WindowPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
    GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  }

  // Window runs save to s.sav and the headless ones to h.sav, so neither kind starts from the
  // other's save.
  std::vector<std::string> demo(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--rom", kRom, "--bios", kBios, "--save", dir.file("s.sav")};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  ProgramResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env,
                    std::function<void(pid_t, const fs::path&)> while_running = {}) {
    env.emplace_back("DISPLAY", x.display());
    return testing::run_program(ProgramRun{exe, std::move(args), dir.path(), std::move(env), std::move(while_running)});
  }
  // The headless picture after n frames.
  testing::DecodedImage headless(int frames) {
    // The frame count is part of the file name, so pictures of different lengths lie side by side.
    // A bad exit code is noted without stopping, and the file is decoded anyway; callers look at
    // the image before relying on it.
    const std::string png = dir.file("headless_" + std::to_string(frames) + ".png");
    std::vector<std::string> args = {"--rom", kRom, "--bios", kBios, "--save", dir.file("h.sav"), "--no-window",
                                     "--frames", std::to_string(frames), "--dump-png", png};
    const ProgramResult r = testing::run_program(ProgramRun{exe, args, dir.path(), {}, {}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return testing::decode_stored_png(testing::read_bytes(png));
  }
  // Opens the demo, pauses it during the title, captures, then ends it with Escape.
  Capture paused_title_capture(std::vector<std::pair<std::string, std::string>> env, std::vector<std::string> extra,
                               ProgramResult* result) {
    Capture capture;
    *result = run(demo(extra), std::move(env), [&](pid_t pid, const fs::path&) {
      const std::uint64_t id = x.find_window(kTitleSearch);
      // Without a window the capture stays as constructed, which is why callers check its ok
      // before using its size or pixels.
      if (id == 0) {
        kill(pid, SIGKILL);
        return;
      }
      x.focus(id);
      // The cartridge draws its title during the first frames; it stands still from about frame
      // 30 until frame 120 (two seconds of paced frames).
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      // The 700 ms before this are about 42 frames at 60 a second, so the pause is aimed inside
      // the still stretch with room on both sides.
      x.key("shift+p");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few paused presents
      // Taken before Escape, since the window goes away with the program.
      capture = testing::capture_window(x, id, dir.path().string());
      x.key("Escape");
      testing::end_within(pid, 15000);
    });
    return capture;
  }

  testing::XServer x;
  testing::TempDir dir;
  fs::path exe = testing::copy_game_executable(dir.path());
};

TEST_F(WindowPresent, PausedTitleEqualsTheHeadlessPictureScaledThree) {
  // Frames 30, 60 and 100 must be the same picture. The window run cannot tell on which frame its
  // pause lands, and this makes any landing point among them equally good for the comparison.
  const testing::DecodedImage f30 = headless(30);
  const testing::DecodedImage f60 = headless(60);
  const testing::DecodedImage f100 = headless(100);
  ASSERT_TRUE(f60.ok) << f60.error;
  ASSERT_EQ(f30.rgb, f60.rgb);  // the title stays put long enough to pause on it
  ASSERT_EQ(f100.rgb, f60.rgb);

  ProgramResult r;
  const Capture c = paused_title_capture({}, {"--window"}, &r);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err, "host_window: renderer=opengl ")) << r.err;
  EXPECT_TRUE(has(r.err, "[gbavantro:runtime] present-in-place ON")) << r.err;
  EXPECT_TRUE(has(r.out, "\nfinal_pc=0x")) << r.out;
  EXPECT_TRUE(fs::exists(dir.file("s.sav")));
  ASSERT_TRUE(c.ok);
  ASSERT_EQ(c.width, 240 * kScale);
  ASSERT_EQ(c.height, 160 * kScale);
  // Nearest scaling turns each source pixel into a 3 x 3 block of one colour, so the capture has
  // to match byte for byte, with no tolerance for blending at the edges.
  EXPECT_TRUE(c.rgb == testing::scale_nearest(f60.rgb, 240, 160, kScale)) << "window differs from the headless title";
}

TEST_F(WindowPresent, ScreenModelsMapThePicture) {
  const testing::DecodedImage title = headless(60);
  ASSERT_TRUE(title.ok);
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> args;
    std::string kind;
  };
  // One model is chosen on the command line and the other through the environment, so both ways of
  // selecting a screen are covered.
  const Case cases[] = {{{}, {"--window", "--screen", "classic"}, "classic"},
                        {{{"GBAVANTRO_SCREEN", "frontlit"}}, {"--window"}, "frontlit"}};
  for (const Case& k : cases) {
    ProgramResult r;
    const Capture c = paused_title_capture(k.env, k.args, &r);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(c.ok) << k.kind;
    ASSERT_EQ(c.width, 240 * kScale);
    int worst = 0;
    std::string first;
    for (int y = 0; y < 160; ++y) {
      for (int x0 = 0; x0 < 240; ++x0) {
        const std::uint8_t* in = title.rgb.data() + (std::size_t(y) * 240 + x0) * 3;
        // The shift brings 8-bit channels back to the console's five bits, 0 to 31: 0xF8 becomes
        // 31.
        const auto want = testing::reference_screen(k.kind, in[0] >> 3, in[1] >> 3, in[2] >> 3);
        // The + 1 picks the middle of each 3 x 3 block: source column 2 covers window columns 6 to
        // 8 and is read at 7.
        const std::uint8_t* got = c.at(x0 * kScale + 1, y * kScale + 1);
        for (int ch = 0; ch < 3; ++ch) {
          const int diff = std::abs(int{got[ch]} - int{want[ch]});
          // The first mismatch is kept as text and the largest difference as a number, so a wrong
          // model gives one readable failure instead of up to 115,200.
          if (diff > 0 && first.empty()) {
            first = std::to_string(x0) + "," + std::to_string(y) + " got " + std::to_string(got[ch]) + " want " +
                    std::to_string(want[ch]);
          }
          worst = std::max(worst, diff);
        }
      }
    }
    EXPECT_EQ(worst, 0) << k.kind << " first difference at " << first;
  }
  // The fixed points named for the two models.
  EXPECT_EQ(testing::reference_screen("classic", 31, 31, 31), (std::array<std::uint8_t, 3>{252, 238, 242}));
  EXPECT_EQ(testing::reference_screen("frontlit", 0, 0, 0), (std::array<std::uint8_t, 3>{48, 48, 48}));
}

TEST_F(WindowPresent, WideViewInALargeWindowIsBoxedInTheBackdrop) {
  const ProgramResult r = run(demo({"--window"}), {{"GBAVANTRO_WS_WIP", "1"}, {"GBAVANTRO_VIEW_WIDTH", "400"}},
                              [&](pid_t pid, const fs::path&) {
                                const std::uint64_t id = x.find_window(kTitleSearch);
                                if (id == 0) {
                                  kill(pid, SIGKILL);
                                  return;
                                }
                                // At the origin, so the whole window lies on the screen.
                                x.run("xdotool windowmove " + std::to_string(id) + " 0 0");
                                x.run("xdotool windowsize " + std::to_string(id) + " 1920 1080");
                                // The resize is asynchronous. The program's own log line tells
                                // when it has seen the new size, and only then do the captures
                                // begin.
                                testing::wait_for_text(dir.file("stderr.txt"), "drawable=1920x1080", 10000);
                                // The backdrop rows above the view, captured until a frame drawn at
                                // the new size shows (a loaded host may take a while to draw it).
                                const auto off_backdrop = [](const Capture& c) {
                                  int off = 0;
                                  // The 400 x 160 view fills the width at 1920 x 768, which leaves
                                  // (1080 - 768) / 2 = 156 rows above it, rows 0 to 155.
                                  for (int y = 0; y < 156; ++y) {
                                    for (int x0 = 0; x0 < 1920; ++x0) {
                                      const std::uint8_t* p = c.at(x0, y);
                                      // Adds 1 for a pixel that differs in at least one channel,
                                      // so 0 means the whole strip has the backdrop colour.
                                      off += p[0] != 7 || p[1] != 11 || p[2] != 20;
                                    }
                                  }
                                  return off;
                                };
                                Capture c;
                                // -1 stands for no capture of the right size yet. It differs from
                                // 0, so the loop goes on and the final check cannot pass on it.
                                int off = -1;
                                for (int attempt = 0; attempt < 25 && off != 0; ++attempt) {
                                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                  c = testing::capture_window(x, id, dir.path().string());
                                  // The size test also guards the pixel reads, which go up to
                                  // column 1919 and row 155.
                                  if (c.ok && c.width == 1920 && c.height == 1080) off = off_backdrop(c);
                                }
                                // The program is ended before the assertions, because a failed
                                // ASSERT returns from this callback at once and would skip the
                                // Escape. It leaves only the callback; the checks after the run
                                // still happen.
                                x.focus(id);
                                x.key("Escape");
                                testing::end_within(pid, 15000);
                                ASSERT_TRUE(c.ok);
                                ASSERT_EQ(c.width, 1920);
                                ASSERT_EQ(c.height, 1080);
                                EXPECT_EQ(off, 0);
                              });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err, "layout=0,156 1920x768")) << r.err;
}

}  // namespace
}  // namespace gbavantro

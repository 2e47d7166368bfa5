// The game executable end to end: usage, the demo cartridge headless with both last-frame dumps,
// translated and fully interpreted runs against each other, a save folder that cannot be
// written, SIGTERM during a run, and the launcher path.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "runner/e2e/support/image_decode.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::TempDir;

constexpr const char* kUsage = "VelocariaVantro [--bios <path>] [--rom <path>] [--launcher] [--dev]\n";
const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";

class GameRun : public ::testing::Test {
 protected:
  ProgramResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {},
                    std::function<void(pid_t, const fs::path&)> while_running = {}) {
    return testing::run_program(ProgramRun{exe, std::move(args), dir.path(), std::move(env), std::move(while_running)});
  }
  std::vector<std::string> demo(int frames, const std::string& save) {
    return {"--rom", kRom, "--bios", kBios, "--save", dir.file(save), "--no-window", "--frames",
            std::to_string(frames)};
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  TempDir dir;
  fs::path exe = testing::copy_game_executable(dir.path());
};

TEST_F(GameRun, UsageWinsOverEveryOtherArgument) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"x", "--help"}, {"-h"}}) {
    const ProgramResult r = run(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kUsage);
  }
  const ProgramResult r = run({"-hx"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(has(r.err, "unknown argument -hx")) << r.err;
}

// The demo's title picture, computed from what the cartridge draws: mode 3 with
// rgb(x >> 3, y * 31 / 160, ((x + y) >> 4) & 31), each 5-bit channel widened as (c << 3) | (c >> 2).
std::vector<std::uint8_t> expected_title() {
  std::vector<std::uint8_t> rgb;
  const auto widen = [](std::uint32_t c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); };
  for (std::uint32_t y = 0; y < 160; ++y) {
    for (std::uint32_t x = 0; x < 240; ++x) {
      rgb.insert(rgb.end(), {widen(x >> 3), widen(y * 31 / 160), widen(((x + y) >> 4) & 31)});
    }
  }
  return rgb;
}

TEST_F(GameRun, DemoHeadlessWritesTheStatusLinesAndMatchingPngAndBmp) {
  std::vector<std::string> args = demo(120, "demo.sav");
  args.insert(args.end(), {"--dump-png", "out.png", "--dump-bmp", "out.bmp"});
  const ProgramResult r = run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "bios_loaded sha1=")) << r.out;
  EXPECT_TRUE(has(r.out, "rom_loaded sha1=")) << r.out;
  EXPECT_TRUE(has(r.out, "\nfinal_pc=0x")) << r.out;
  EXPECT_TRUE(has(r.out, " ppu_frames=120 frames_presented=0\n")) << r.out;
  EXPECT_TRUE(has(r.out, "\npal_nonzero=")) << r.out;

  const testing::DecodedImage png = testing::decode_stored_png(testing::read_bytes(dir.file("out.png")));
  const testing::DecodedImage bmp = testing::decode_bmp24(testing::read_bytes(dir.file("out.bmp")));
  ASSERT_TRUE(png.ok) << png.error;
  ASSERT_TRUE(bmp.ok) << bmp.error;
  EXPECT_EQ(png.width, 240u);
  EXPECT_EQ(png.height, 160u);
  EXPECT_EQ(png.rgb, bmp.rgb);
}

TEST_F(GameRun, DemoLastFrameIsTheTitlePicture) {
  std::vector<std::string> args = demo(60, "demo.sav");
  args.insert(args.end(), {"--dump-png", "title.png"});
  const ProgramResult r = run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const testing::DecodedImage png = testing::decode_stored_png(testing::read_bytes(dir.file("title.png")));
  ASSERT_TRUE(png.ok) << png.error;
  const std::vector<std::uint8_t> expected = expected_title();
  ASSERT_EQ(png.rgb.size(), expected.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) wrong += png.rgb[i] != expected[i] ? 1 : 0;
  EXPECT_EQ(wrong, 0u) << "bytes differing from the demo's title picture";
}

// After its title the demo shows a tiled scene: every pixel is one of the eight background
// colours or one of the two sprite colours it loads, and row 2 of BG1 (which never scrolls)
// holds the boot counter as 16 tiles, lit green for a set bit, dark red for a clear one.
TEST_F(GameRun, DemoTiledSceneShowsTheBootCounter) {
  std::vector<std::string> args = demo(300, "scene.sav");
  args.insert(args.end(), {"--dump-png", "scene.png"});
  const ProgramResult r = run(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const testing::DecodedImage png = testing::decode_stored_png(testing::read_bytes(dir.file("scene.png")));
  ASSERT_TRUE(png.ok) << png.error;
  ASSERT_EQ(png.width, 240u);

  const auto widen = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
  const auto rgb = [&](std::uint16_t bgr555) {
    return (widen(bgr555 & 31) << 16) | (widen((bgr555 >> 5) & 31) << 8) | widen((bgr555 >> 10) & 31);
  };
  const std::uint16_t kBackground[8] = {0x1084, 0x2D6B, 0x14A5, 0x5294, 0x318C, 0x03E0, 0x7FFF, 0x0010};
  const std::uint32_t kSpriteYellow = rgb(31 | (24 << 5));
  const std::uint32_t kSpriteOrange = rgb(31 | (8 << 5));
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &png.rgb[(y * 240 + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  };
  std::size_t foreign = 0;
  for (std::uint32_t y = 0; y < 160; ++y) {
    for (std::uint32_t x = 0; x < 240; ++x) {
      const std::uint32_t c = pixel(x, y);
      bool known = c == kSpriteYellow || c == kSpriteOrange;
      for (std::uint16_t b : kBackground) known = known || c == rgb(b);
      foreign += known ? 0 : 1;
    }
  }
  EXPECT_EQ(foreign, 0u) << "pixels in colours the scene never uses";

  constexpr std::uint32_t kCounterX = 7 * 8, kCounterY = 2 * 8, kBits = 16;
  for (std::uint32_t bit = 0; bit < kBits; ++bit) {
    const std::uint32_t c = pixel(kCounterX + (kBits - 1 - bit) * 8 + 3, kCounterY + 3);
    if (c == kSpriteYellow || c == kSpriteOrange) continue;  // a ball passing over the row
    EXPECT_EQ(c, rgb(bit == 0 ? 0x03E0 : 0x0010)) << "counter bit " << bit;  // first boot: 1
  }
}

TEST_F(GameRun, ForcedInterpreterWritesTheSamePictureAndSave) {
  std::vector<std::string> translated = demo(120, "translated.sav");
  translated.insert(translated.end(), {"--dump-png", "translated.png"});
  std::vector<std::string> interpreted = demo(120, "interpreted.sav");
  interpreted.insert(interpreted.end(), {"--dump-png", "interpreted.png"});
  const ProgramResult a = run(translated);
  const ProgramResult b = run(interpreted, {{"GBAVANTRO_FORCE_INTERP", "1"}});
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_EQ(b.exit_code, 0) << b.err;
  EXPECT_TRUE(has(b.err, "cpu_backend=interpreter (GBAVANTRO_FORCE_INTERP)")) << b.err;
  const auto png = testing::read_bytes(dir.file("translated.png"));
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(png, testing::read_bytes(dir.file("interpreted.png")));
  const auto save = testing::read_bytes(dir.file("translated.sav"));
  ASSERT_EQ(save.size(), 32768u);
  EXPECT_EQ(save, testing::read_bytes(dir.file("interpreted.sav")));
}

TEST_F(GameRun, FrameAndStepLimitsEndTheHeadlessLoop) {
  struct Case {
    std::vector<std::string> limit;
    const char* final_fields;
  };
  const Case cases[] = {
      {{"--frames", "3"}, " ppu_frames=3 "},
      {{"--steps", "0"}, " steps=0 cycles=0 ppu_vcount=0 ppu_frames=0 "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--rom", kRom, "--bios", kBios, "--save", dir.file("limits.sav"), "--no-window"};
    args.insert(args.end(), c.limit.begin(), c.limit.end());
    const ProgramResult r = run(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has(r.out, c.final_fields)) << r.out;
  }
}

TEST_F(GameRun, FailedStateLoadEndsTheRunBeforeTheFirstSlice) {
  std::vector<std::string> args = demo(1, "state.sav");
  args.insert(args.end(), {"--load-state", "missing.gbas"});
  const ProgramResult r = run(args);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(has(r.err, "[gbavantro:runtime] --load-state \"missing.gbas\" failed: ")) << r.err;
  EXPECT_FALSE(has(r.out, "bios_boot=")) << r.out;  // the state would have supplied the CPU
  EXPECT_FALSE(has(r.out, "final_pc=")) << r.out;
}

TEST_F(GameRun, MmioRecordIsWrittenAtShutdown) {
  const ProgramResult r = run(demo(2, "mmio.sav"), {{"GBAVANTRO_MMIO_DUMP", "mmio.csv"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::ifstream in(dir.file("mmio.csv"));
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "idx,cycle,pc,addr,value,size");
  EXPECT_TRUE(has(r.err, "[mmio-dump] wrote ")) << r.err;
  EXPECT_TRUE(has(r.err, " -> mmio.csv\n")) << r.err;
}

TEST_F(GameRun, ImagesOtherThanTheTranslatedOnesRunFullyInterpreted) {
  std::vector<std::uint8_t> bios = testing::read_bytes(kBios);
  ASSERT_EQ(bios.size(), 16384u);
  bios.back() ^= 0xFF;  // padding the BIOS never reads: same behaviour, another digest
  const std::string other_bios = dir.write("other_bios.bin", bios);

  std::vector<std::string> reference = demo(30, "reference.sav");
  reference.insert(reference.end(), {"--dump-png", "reference.png"});
  std::vector<std::string> other = {"--rom", kRom, "--bios", other_bios, "--save", dir.file("other.sav"),
                                    "--no-window", "--frames", "30", "--dump-png", "other.png"};
  const ProgramResult a = run(reference);
  const ProgramResult b = run(other);
  ASSERT_EQ(a.exit_code, 0) << a.err;
  ASSERT_EQ(b.exit_code, 0) << b.err;
  EXPECT_FALSE(has(a.err, "running fully interpreted")) << a.err;
  EXPECT_TRUE(has(b.err, "[gbavantro:runtime] ROM or BIOS differs from the images this build was translated from; "
                         "running fully interpreted\n"))
      << b.err;
  EXPECT_EQ(testing::read_bytes(dir.file("reference.png")), testing::read_bytes(dir.file("other.png")));
}

// A save that could never be written stops the start, before the game runs: otherwise every
// flush would fail and the player's progress would be lost.
TEST_F(GameRun, UnwritableSaveFolderRefusesTheStartWithExitCodeOne) {
  std::ofstream(dir.file("blocker")) << "a file where the save folder should be";
  std::vector<std::string> args = demo(2, "blocker/game.sav");
  const ProgramResult r = run(args);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(has(r.out, "bios_boot=")) << r.out;
  EXPECT_FALSE(has(r.out, "\nfinal_pc=0x")) << r.out;
  EXPECT_TRUE(has(r.err, "[gbavantro:runtime] save file " + dir.file("blocker/game.sav") +
                             " cannot be written (cannot open lock file " + dir.file("blocker/game.sav.lock") +
                             ": Not a directory); refusing to start\n"))
      << r.err;
}

TEST_F(GameRun, SigtermEndsTheRunThroughShutdownAndKeepsTheSave) {
  std::vector<std::string> args = demo(-1, "term.sav");  // no frame limit: only the signal ends it
  const ProgramResult r = run(args, {}, [](pid_t pid, const fs::path& out) {
    // Wait for the boot line (the handlers go in right after it), then let the guest run a little.
    for (int i = 0; i < 600; ++i) {
      std::ifstream in(out);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (text.find("bios_boot=") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "\nfinal_pc=0x")) << r.out;
  const auto save = testing::read_bytes(dir.file("term.sav"));
  ASSERT_EQ(save.size(), 32768u);
  // The demo's boot counter: magic "DMSV", then 1 after the first boot.
  EXPECT_EQ(std::string(save.begin(), save.begin() + 4), "DMSV");
  EXPECT_EQ(save[4], 1);
}

TEST_F(GameRun, LauncherPathRefusesWhatTheStartUpCheckRefuses) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      // No display here: the refusal names only the option, as no launcher can open.
      {{}, "[velocaria] Retail BIOS required: pass --bios."},
      {{"--dev"}, "[velocaria] Retail BIOS required: pass --bios."},
  };
  for (const Case& c : cases) {
    const ProgramResult r = run(c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has(r.err, c.line)) << r.err;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "saves"));  // made beside the executable
}

// The start-up check requires the image the build translated, so the demo passes it and the
// game starts (a "--window" run is quiet: its evidence is the backend line and the final state).
TEST_F(GameRun, LauncherPathStartsTheTranslatedImage) {
  // SDL's dummy drivers: the "--window" run opens its window and audio without a desktop.
  // The launcher's own script presses PLAY.
  const std::vector<std::pair<std::string, std::string>> env{{"SDL_VIDEODRIVER", "dummy"},
                                                             {"SDL_AUDIODRIVER", "dummy"},
                                                             {"LNG_SCRIPT", "wait:2;key:BackSpace;wait:2;key:space"}};
  const ProgramResult r = run({"--launcher", "--bios", kBios, "--rom", kRom}, env, [](pid_t pid, const fs::path&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    kill(pid, SIGTERM);
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(has(r.err, "[velocaria]")) << r.err;
  EXPECT_TRUE(has(r.err, "cpu_backend=static-recompiled")) << r.err;
  EXPECT_FALSE(has(r.err, "running fully interpreted")) << r.err;
  EXPECT_TRUE(has(r.out, "final_pc=0x")) << r.out;
}

}  // namespace
}  // namespace gbavantro

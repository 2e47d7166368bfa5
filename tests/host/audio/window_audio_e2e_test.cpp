// The game's sound through a real window run: the tone cartridge in a window under a private X
// server, SDL's disk driver writing what the device plays. The recording is measured on its own
// (silent lead-in, frequency by a Goertzel scan, RMS), never against the output's own figures.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "carts/tone/tone.h"
#include "gba/digest/sha1.h"
#include "host/support/signal_analysis.h"
#include "host/support/x_session.h"
#include "runner/e2e/support/run_program.h"
#include "support/outside_tool.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;
using testing::ToneRecording;

const std::string kToneRom = std::string(GBAVANTRO_CART_DIR) + "/tone.gba";
const std::string kDemoRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
constexpr int kFrames = 180;
constexpr int kSilence = 8;  // magnitude below which a sample counts as silent

std::string file_sha1(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return gba::sha1(bytes.data(), bytes.size()).hex();
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WindowAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
    x = std::make_unique<testing::XServer>();
    ASSERT_TRUE(x->ok()) << "Xvfb did not start";
  }

  // One window run of a cartridge; the device's output lands in audio.raw beside the run.
  ProgramResult run(const std::string& rom, std::vector<std::string> extra,
                    std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> args = {"--rom", rom, "--bios", kBios, "--save", dir.file("s.sav"), "--window",
                                     "--frames", std::to_string(kFrames)};
    // The build translated the demo: another image runs fully interpreted once it is accepted.
    if (rom != kDemoRom) {
      args.push_back("--rom-sha1");
      args.push_back(file_sha1(rom));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    env.emplace_back("DISPLAY", x->display());
    env.emplace_back("SDL_AUDIODRIVER", "disk");
    env.emplace_back("SDL_DISKAUDIOFILE", recording());
    fs::remove(recording());
    return testing::run_program(ProgramRun{exe, args, dir.path(), env, {}});
  }
  std::string recording() const { return dir.file("audio.raw"); }
  ToneRecording analyse() const { return testing::analyse_tone_recording(recording(), TONE_OUTPUT_RATE, 900, 1100, kSilence); }

  std::unique_ptr<testing::XServer> x;
  testing::TempDir dir;
  fs::path exe = testing::copy_game_executable(dir.path());
};

// Through the resampling bridge: about 250 ms of silence while it fills, then the cartridge's
// tone at its frequency; half the volume halves the level.
TEST_F(WindowAudio, ToneReachesTheDeviceAfterTheBridgeFillsAndFollowsTheVolume) {
  ProgramResult r = run(kToneRom, {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const ToneRecording full = analyse();
  ASSERT_TRUE(full.has_steady_part) << "lead-in " << full.lead_in_ms << " ms of " << full.samples.size();
  EXPECT_GT(full.lead_in_ms, 200.0);
  // The device plays in real time whether or not the game keeps up, so a loaded machine stretches
  // the silence; the bound only catches a bridge that waits far longer than it fills.
  EXPECT_LT(full.lead_in_ms, 3000.0);
  EXPECT_NEAR(full.frequency, TONE_HZ, TONE_HZ * 0.01);

  r = run(kToneRom, {"--volume", "50"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const ToneRecording half = analyse();
  ASSERT_TRUE(half.has_steady_part);
  EXPECT_NEAR(half.rms / full.rms, 0.5, 0.5 * 0.03);
}

// The direct queue names itself and sounds once 125 ms are queued.
TEST_F(WindowAudio, DirectQueueSaysSoAndStartsSooner) {
  const ProgramResult r = run(kToneRom, {}, {{"GBAVANTRO_AUDIO_DIRECT", "1"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.err, "host_window: audio=direct-queue driver=disk device=(default) format=")) << r.err;
  const ToneRecording t = analyse();
  ASSERT_TRUE(t.has_steady_part);
  EXPECT_GT(t.lead_in_ms, 100.0);
  EXPECT_NEAR(t.frequency, TONE_HZ, TONE_HZ * 0.01);
}

// Fast-forward pushes no sound; the demo's own music is not silence.
TEST_F(WindowAudio, FastForwardIsSilentAndTheDemoIsNot) {
  ProgramResult r = run(kToneRom, {}, {{"GBAVANTRO_ASSIST_SCRIPT", "1:fast_on"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(analyse().all_zero);

  r = run(kDemoRom, {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(analyse().all_zero);
}

}  // namespace
}  // namespace gbavantro

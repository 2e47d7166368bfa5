// The game's sound through a real window run: the tone cartridge in a window under a private X
// server, SDL's disk driver writing what the device plays. The recording is measured on its own
// (silent lead-in, frequency by a Goertzel scan, RMS), never against the output's own figures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "carts/tone/tone.h"
#include "gba/digest/sha1.h"
#include "host/frame_pacer.h"
#include "host/support/bridge_configs.h"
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

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the disk driver does with the device: buffers of the output's 1,024 samples of 16-bit
// mono, each written through stdio (whose buffer is the file system's block, so the file's
// length trails what was written by up to that much) and followed by a wait of a whole 15 ms
// for 15.625 ms of sound, so the recording runs up to 1/24 ahead of real time.
constexpr int kDeviceBufferSamples = 1024;
constexpr int kBytesPerSample = 2;
constexpr double kDeviceBufferMs = kDeviceBufferSamples * 1000.0 / TONE_OUTPUT_RATE;
constexpr double kDiskDriverWaitMs = 15.0;
constexpr double kRecordingAhead = kDeviceBufferMs / kDiskDriverWaitMs;
constexpr double kRecordingBytesPerMs = kBytesPerSample * TONE_OUTPUT_RATE / 1000.0;

// The present-cadence record: a line at the game's first present, and each present's start
// after it with the time the present took.
constexpr const char* kFirstPresentLine = "[present-cadence] first present";
struct Present {
  double start_ms = 0;  // after the first present's start
  double took_ms = 0;
};

std::vector<Present> read_presents(const std::string& path) {
  std::istringstream in(read_text(path));
  std::vector<Present> presents;
  std::string line;
  std::getline(in, line);  // idx,t_ms,gap_us,block_us,...
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string index, start_ms, gap_us, block_us;
    std::getline(fields, index, ',');
    std::getline(fields, start_ms, ',');
    std::getline(fields, gap_us, ',');
    std::getline(fields, block_us, ',');
    presents.push_back({std::stod(start_ms), std::stod(block_us) / 1000.0});
  }
  return presents;
}

// The longest the tone may take to sound after the game's first present. The bridge stays
// silent until it holds prefill_ms of the game's sound; the game pushes each frame's sound right
// after presenting the frame, so the push that completes the prefill follows the present counted
// below, at the time the run's own cadence record gives, however slowly a loaded host let the
// game run. (The device meanwhile plays silence in real time, which is why a bound from the
// start of the recording cannot tell a slow host from a slow bridge.) After that push the
// device's next pull takes the first sound, one buffer at most, and the bridge may hold up to
// its latency ceiling, max_latency_ms, more. The measuring adds what the recording's length
// trailed by when the first present was placed, and the recording running ahead of real time.
double lead_in_bound_ms(const std::vector<Present>& presents, double unseen_ms) {
  const pcmq_config bridge = testing::output_bridge_config(TONE_OUTPUT_RATE);
  const double samples_per_frame = TONE_OUTPUT_RATE / kGbaFrameHz;  // 1,097.25
  const double prefill_samples = bridge.prefill_ms * TONE_OUTPUT_RATE / 1000.0;
  const auto filling_present = static_cast<std::size_t>(std::ceil(prefill_samples / samples_per_frame)) - 1;
  if (presents.size() <= filling_present) return 0;  // fails: the run ended before the tone could sound
  const Present& filling = presents[filling_present];
  return (filling.start_ms + filling.took_ms) * kRecordingAhead + kDeviceBufferMs + bridge.max_latency_ms +
         unseen_ms;
}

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
    first_present_ms = -1;
    return testing::run_program(ProgramRun{exe, args, dir.path(), env, [this](pid_t pid, const fs::path&) {
      watch_for_first_present(pid);
    }});
  }
  std::string recording() const { return dir.file("audio.raw"); }

  // With the present-cadence record on, places the game's first present in the recording: its
  // length when the run says so. Watching late only places it later, which shortens the lead-in
  // measured from it.
  void watch_for_first_present(pid_t pid) {
    const std::string err = dir.file("stderr.txt");
    for (;;) {
      siginfo_t info{};
      const bool ended = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                         info.si_pid == pid;
      if (has(read_text(err), kFirstPresentLine)) {
        struct stat st {};
        if (::stat(recording().c_str(), &st) == 0) {
          first_present_ms = static_cast<double>(st.st_size) / kRecordingBytesPerMs;
          unseen_ms = static_cast<double>(st.st_blksize) / kRecordingBytesPerMs;
        }
        return;
      }
      if (ended) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ToneRecording analyse() const { return testing::analyse_tone_recording(recording(), TONE_OUTPUT_RATE, 900, 1100, kSilence); }

  std::unique_ptr<testing::XServer> x;
  testing::TempDir dir;
  fs::path exe = testing::copy_game_executable(dir.path());
  double first_present_ms = -1;  // in the recording; -1 until the run names its first present
  double unseen_ms = 0;          // how far the recording's length may have trailed then
};

// Through the resampling bridge: about 250 ms of silence while it fills, then the cartridge's
// tone at its frequency, sounding within the bridge's latency of the game having pushed that
// much; half the volume halves the level.
TEST_F(WindowAudio, ToneReachesTheDeviceAfterTheBridgeFillsAndFollowsTheVolume) {
  const std::string cadence = dir.file("cadence.csv");
  ProgramResult r =
      run(kToneRom, {}, {{"GBAVANTRO_PRESENT_CADENCE", "1"}, {"GBAVANTRO_PRESENT_CADENCE_DUMP", cadence}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_GE(first_present_ms, 0.0) << "no first present seen beside a recording\n" << r.err;
  const ToneRecording full = analyse();
  ASSERT_TRUE(full.has_steady_part) << "lead-in " << full.lead_in_ms << " ms of " << full.samples.size();
  EXPECT_GT(full.lead_in_ms, 200.0);
  EXPECT_LT(full.lead_in_ms - first_present_ms, lead_in_bound_ms(read_presents(cadence), unseen_ms))
      << "lead-in " << full.lead_in_ms << " ms, the first present at " << first_present_ms << " ms";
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

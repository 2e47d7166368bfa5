// A window run on a machine without any sound system, as a newcomer's first run on a headless
// box or a container meets it: the game plays its frames silent, and the terminal gets one line
// of ours about it and nothing from a sound library's probing. The machine is made so for the
// run: an empty runtime folder (no PipeWire or PulseAudio socket), no server named, and no
// SDL_AUDIODRIVER; a machine whose /dev/snd lists a playback device skips.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "host/support/x_session.h"
#include "platform/audio_drivers.h"
#include "runner/e2e/support/run_program.h"
#include "support/outside_tool.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;

const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
constexpr int kFrames = 60;
constexpr const char* kSilentLine =
    "host_window: no sound system found (no PipeWire or PulseAudio socket, no ALSA playback device in /dev/snd); "
    "the game runs silent (SDL_AUDIODRIVER names a driver to try)";
// The run's own stderr lines: a component tag ("host_window: ", "[gbavantro:runtime] ", ...) or a
// key=value status. A library's line ("ALSA lib pcm.c:...", "error: ...") has neither form.
const std::regex kOurLine(R"(^(host_window: |\[[a-z0-9_:-]+\] |[a-z_]+=).*)");

TEST(NoSoundSystem, AWindowRunPlaysSilentWithOneLineOfOursAndNoLibraryNoise) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  if (!platform::present_audio_drivers({"", "", "", "/dev/snd"}).empty()) {
    GTEST_SKIP() << "this machine has an ALSA playback device";
  }
  testing::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  testing::TempDir dir;
  const fs::path exe = testing::copy_game_executable(dir.path());
  fs::create_directory(dir.path() / "runtime");
  // An empty SDL_AUDIODRIVER is SDL's "probe everything", the same as none.
  const ProgramResult r = testing::run_program(ProgramRun{
      exe,
      {"--rom", kRom, "--bios", kBios, "--save", dir.file("s.sav"), "--window", "--frames", std::to_string(kFrames)},
      dir.path(),
      {{"DISPLAY", x.display()}, {"SDL_AUDIODRIVER", ""}, {"XDG_RUNTIME_DIR", dir.file("runtime")},
       {"PULSE_SERVER", ""}, {"PIPEWIRE_REMOTE", ""}},
      {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(" frames_presented=" + std::to_string(kFrames) + "\n"), std::string::npos) << r.out;

  std::istringstream lines(r.err);
  int silent_lines = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, kOurLine)) << "not a line of ours: " << line;
    if (line == kSilentLine) ++silent_lines;
  }
  EXPECT_EQ(silent_lines, 1) << r.err;
}

}  // namespace
}  // namespace gbavantro

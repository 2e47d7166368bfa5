// Where a headless "--frames" run ends. The endless CPU-bound cartridge never waits, so the guest
// is busy at every frame wrap: translated code gives control back only at yields, one
// interpreted instruction is a slice of its own, and the run must still stop at one guest point
// whichever way it runs, presenting in place or unwinding at every frame. Compared: registers and
// banks, the memory and register digests, the picture, the save and where the picture processor
// stands, as the state probe prints them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "carts/cpu_bound/cpu_bound.h"
#include "tools/gen/equivalence/support/probe_run.h"

namespace gbavantro::testing {
namespace {

const std::string kProbe = GBAVANTRO_BUILD_DIR "/tests/runner/e2e/runner_e2e_probe_cpu_bound";

struct Backend {
  const char* name;
  bool interpreted;
  bool present_in_place;  // off: the runtime unwinds to the loop at every frame
};

constexpr Backend kBackends[] = {
    // name                            interpreted  in place
    {"translated, presenting in place", false,       true},
    {"translated, unwinding per frame", false,       false},
    {"interpreted, presenting in place", true,       true},
    {"interpreted, unwinding per frame", true,       false},
};

struct LimitCase {
  const char* name;
  int frames;
};

// Our BIOS's intro is short: the cartridge finishes its first round within the first frame.
const LimitCase kCases[] = {
    {"first_frame", 1},
    {"frame_24", 24},
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

ProbeRun run(const LimitCase& c, const Backend& b) {
  const std::vector<std::string> args = {"--rom",    GBAVANTRO_CART_DIR "/cpu_bound.gba",
                                         "--bios",   GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin",
                                         "--frames", std::to_string(c.frames),
                                         "--no-window"};
  std::vector<std::string> env;
  if (b.interpreted) env.emplace_back("GBAVANTRO_FORCE_INTERP=1");
  if (!b.present_in_place) env.emplace_back("GBAVANTRO_PRESENT_IN_PLACE=0");
  return run_probe(kProbe, args, env);
}

std::string item(const std::map<std::string, std::string>& items, const char* name) {
  const auto it = items.find(name);
  return it == items.end() ? std::string("(missing)") : it->second;
}

std::uint32_t result_word(const ProbeRun& r, std::size_t index) {
  std::istringstream words(item(r.state, "result_head"));
  std::string word;
  for (std::size_t i = 0; std::getline(words, word, ','); ++i) {
    if (i == index) return static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
  }
  return 0;
}

class FrameLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FrameLimit, BusyGuestStopsAtTheSameGuestPointInEveryBackend) {
  const LimitCase& c = GetParam();
  std::vector<ProbeRun> runs;
  for (const Backend& b : kBackends) runs.push_back(run(c, b));

  const std::string frames = std::to_string(c.frames);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ProbeRun& r = runs[i];
    SCOPED_TRACE(kBackends[i].name);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_FALSE(r.state.empty()) << r.output;
    EXPECT_EQ(item(r.info, "backend"), kBackends[i].interpreted ? "interpreter" : "translated");
    // A miss would run a whole function on the bridge, which has yield points of its own.
    if (!kBackends[i].interpreted) {
      EXPECT_EQ(item(r.info, "cart_misses"), "0") << r.output;
    }
    // The limit counts frames since the loop started, and the status line still says so.
    EXPECT_NE(r.output.find(" ppu_frames=" + frames + " frames_presented=0\n"), std::string::npos) << r.output;
    EXPECT_EQ(item(r.state, "clock").rfind("frame " + frames + " ", 0), 0u) << item(r.state, "clock");
    // Busy in its work loop, not halted somewhere.
    EXPECT_EQ(result_word(r, offsetof(CpuBoundResult, magic) / 4), CPU_BOUND_MAGIC);
  }

  const ProbeRun& reference = runs.front();
  for (std::size_t i = 1; i < runs.size(); ++i) {
    SCOPED_TRACE(std::string(kBackends[i].name) + " against " + kBackends[0].name);
    ASSERT_EQ(runs[i].state.size(), reference.state.size()) << runs[i].output;
    for (const auto& [name, value] : reference.state) EXPECT_EQ(item(runs[i].state, name.c_str()), value) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(HeadlessRuns, FrameLimit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LimitCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace gbavantro::testing

// A headless "--frames" run ends at its limit, promptly and exactly, whatever the game does between
// its frames: an interrupt handler that never returns (halting, spinning or halted for good, see
// tests/carts/stuck_handler) ends a 30-frame run in well under a second with ppu_frames at most
// 30 (before, the halting one was dropped after 4,000,000 dispatches 1,023 times over, a minute
// or more); and the heaviest DMA, whose transfers carry the display across frame ends with no
// instruction in between, stops with ppu_frames exactly at the limit (before, one over).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "carts/stuck_handler/stuck_handler.h"
#include "runner/e2e/support/run_program.h"
#include "runner/startup/fixtures.h"
#include "support/temp_dir.h"
#include "support/child_end.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kStuckRom = std::string(GBAVANTRO_CART_DIR) + "/stuck_handler.gba";
const std::string kDmaRom = std::string(GBAVANTRO_CART_DIR) + "/hostile_dma.gba";
constexpr int kFrames = 30;
constexpr std::size_t kSramBytes = 32 * 1024;
constexpr std::uint8_t kErased = 0xFF;
// A hang guard, not a speed target: each run here takes well under a second.
constexpr auto kRunLimit = 30s;


std::optional<std::uint64_t> ppu_frames(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(" ppu_frames=(\\d+) "))) return std::nullopt;
  return std::stoull(m[1].str());
}

// One headless run of the image (fully interpreted: it is not the build's own) with the save
// given, in a folder of its own.
struct FrameLimitedRun {
  ProgramResult result;
  bool ended = false;

  FrameLimitedRun(const std::string& rom, const std::vector<std::uint8_t>& save, int frames) {
    TempDir dir;
    write_bytes(dir.file("game.sav"), save);
    const std::vector<std::string> args = {"--rom", rom, "--rom-sha1", sha1_hex(file_bytes(rom)), "--bios",
                                           kVantroBios, "--save", dir.file("game.sav"), "--no-window",
                                           "--frames", std::to_string(frames)};
    result = run_program(ProgramRun{copy_game_executable(dir.path()), args, dir.path(), {},
                                    [&](pid_t pid, const fs::path&) { ended = ended_within(pid, kRunLimit); }});
  }
};

struct StuckKind {
  const char* name;
  std::uint8_t kind;
};
void PrintTo(const StuckKind& row, std::ostream* out) { *out << row.name; }

const StuckKind kStuckKinds[] = {
    {"halts_in_an_swi", STUCK_HANDLER_HALTS_IN_SWI},
    {"spins", STUCK_HANDLER_SPINS},
    {"halts_masked", STUCK_HANDLER_HALTS_MASKED},
};

class StuckHandler : public ::testing::TestWithParam<StuckKind> {};

// The run ends by its limit (exit 0) or as a guest fault (exit 1, one line saying so), never by a
// signal or the hang guard, and never past its last frame.
TEST_P(StuckHandler, ThirtyFramesEndPromptly) {
  std::vector<std::uint8_t> save(kSramBytes, kErased);
  save[STUCK_HANDLER_KIND_AT] = GetParam().kind;
  const FrameLimitedRun run(kStuckRom, save, kFrames);
  ASSERT_TRUE(run.ended) << "still running after the hang guard\n" << run.result.err.substr(0, 2000);
  const int code = run.result.exit_code;
  EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << run.result.err.substr(0, 2000);
  const std::optional<std::uint64_t> frames = ppu_frames(run.result.out);
  ASSERT_TRUE(frames.has_value()) << run.result.out;
  EXPECT_LE(*frames, static_cast<std::uint64_t>(kFrames));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StuckHandler, ::testing::ValuesIn(kStuckKinds),
                         [](const ::testing::TestParamInfo<StuckKind>& row) { return std::string(row.param.name); });

class HeaviestDma : public ::testing::TestWithParam<int> {};

// The cartridge's default, an erased save: channel 3 moving 0x10000 units at every HBlank.
TEST_P(HeaviestDma, StopsWithTheDisplayAtTheLimit) {
  const int frames = GetParam();
  const FrameLimitedRun run(kDmaRom, std::vector<std::uint8_t>(kSramBytes, kErased), frames);
  ASSERT_TRUE(run.ended) << run.result.err;
  EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
  EXPECT_EQ(ppu_frames(run.result.out), std::optional<std::uint64_t>(frames)) << run.result.out;
}

INSTANTIATE_TEST_SUITE_P(Limits, HeaviestDma, ::testing::Values(0, 1, 3, kFrames));

}  // namespace
}  // namespace gbavantro::testing

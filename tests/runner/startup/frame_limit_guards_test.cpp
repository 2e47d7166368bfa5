// A headless "--frames" run ends at its limit, promptly and exactly, whatever the game does between
// its frames: an interrupt handler that never returns (halting, spinning or halted for good, see
// tests/carts/stuck_handler) ends a 30-frame run in well under a second, at exactly its last frame
// or as a guest fault (before, the halting one was dropped after 4,000,000 dispatches 1,023 times
// over, a minute or more); and the heaviest DMA, whose transfers carry the display across frame ends with no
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
  int exit_code;
  std::uint64_t frames;  // ppu_frames at the end
  const char* line;      // what stderr says, or null for nothing of a fault or an abandonment
};
void PrintTo(const StuckKind& row, std::ostream* out) { *out << row.name; }

// Halting in an SWI whose body enables interrupts nests a handler at every wake-up, in the guest
// too: the run ends as a guest fault at the built-in ceiling, within its first frame. The others
// never nest and keep guest time going: the run ends by its limit, at exactly its last frame,
// and no handler is abandoned (before, the spinning one was dropped after 4,000,000 interpreted
// instructions, as if a dispatch were an instruction).
const StuckKind kStuckKinds[] = {
    {"halts_in_an_swi", STUCK_HANDLER_HALTS_IN_SWI, 1, 0, "runtime_irq: nesting depth 64 reached"},
    {"spins", STUCK_HANDLER_SPINS, 0, kFrames, nullptr},
    {"halts_masked", STUCK_HANDLER_HALTS_MASKED, 0, kFrames, nullptr},
};

class StuckHandler : public ::testing::TestWithParam<StuckKind> {};

// The run ends by its limit or as a guest fault, never by a signal or the hang guard, and never
// past its last frame.
TEST_P(StuckHandler, ThirtyFramesEndPromptly) {
  const StuckKind& row = GetParam();
  std::vector<std::uint8_t> save(kSramBytes, kErased);
  save[STUCK_HANDLER_KIND_AT] = row.kind;
  const FrameLimitedRun run(kStuckRom, save, kFrames);
  ASSERT_TRUE(run.ended) << "still running after the hang guard\n" << run.result.err.substr(0, 2000);
  EXPECT_EQ(run.result.exit_code, row.exit_code) << run.result.err.substr(0, 2000);
  EXPECT_EQ(ppu_frames(run.result.out), std::optional<std::uint64_t>(row.frames)) << run.result.out;
  if (row.line != nullptr) {
    EXPECT_NE(run.result.err.find(row.line), std::string::npos) << run.result.err.substr(0, 2000);
  } else {
    EXPECT_EQ(run.result.err.find("did not iret"), std::string::npos) << run.result.err.substr(0, 2000);
    EXPECT_EQ(run.result.err.find("runtime_irq:"), std::string::npos) << run.result.err.substr(0, 2000);
  }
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

// Frames per second of one cartridge run headless by the game runner, in process: translated,
// and with every guest instruction interpreted, then their ratio. Each iteration boots a fresh
// machine, lets a few frames pass untimed (start-up code, first interrupts) and times the frames
// after them; only the guest slices are timed, never the start-up or the machine's construction.
// The two ways run the very same guest work: translated code and the interpreter agree to the
// cycle (tests/tools/gen/equivalence holds them to it).
//
// Built once per cartridge: GBAVANTRO_BENCH_ROM names the image the linked family was translated
// from, GBAVANTRO_BENCH_FRAMES the timed frames per iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gba/ppu/gba_ppu.h"
#include "overlay/loader/overlay_loader.h"
#include "overlay/self_heal/self_heal_records.h"
#include "runner/startup/game_session.h"
#include "runner/loop/guest_stack.h"
#include "runner/config/launch_description.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "runtime/core/runtime_hooks.h"

namespace {

constexpr std::uint64_t kWarmUpFrames = 30;
constexpr std::uint64_t kTimedFrames = GBAVANTRO_BENCH_FRAMES;
constexpr int kIterations = 3;

enum class Backend { kTranslated, kInterpreted };

// Guest addresses from here up are cartridge code; below is the BIOS, whose interrupt return
// every family leaves to the dispatch-miss path.
constexpr std::uint32_t kCartridgeCodeFirst = 0x02000000;

struct Measurement {
  bool ok = false;
  double seconds = 0;
  std::uint64_t cartridge_misses = 0;  // distinct cartridge addresses the family lacked
  std::string error;
};

// Frames per second of each way over all its iterations, for the closing ratio.
double g_fps[2] = {0, 0};

// The game runner's start-up reads the forced-interpreter switch, as it does for the game.
void select_backend(Backend backend) {
  if (backend == Backend::kInterpreted) {
    setenv("GBAVANTRO_FORCE_INTERP", "1", 1);
  } else {
    unsetenv("GBAVANTRO_FORCE_INTERP");
  }
}

// A fresh folder for each run's battery save: every run starts from an empty save, and the
// runner refuses a save path that is not a regular file.
struct SaveFolder {
  std::filesystem::path path;
  SaveFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gbavantro-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~SaveFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

Measurement run_once(Backend backend) {
  Measurement m;
  const SaveFolder folder;
  if (folder.path.empty()) {
    m.error = "no temporary folder for the save";
    return m;
  }
  const gbavantro::RunOptions options = gbavantro::game_run_options();
  std::vector<std::string> args = {"bench", "--rom", GBAVANTRO_BENCH_ROM, "--bios", GBAVANTRO_BENCH_BIOS,
                                   "--save", (folder.path / "bench.sav").string(), "--no-window", "--quiet"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  select_backend(backend);
  auto session = std::make_unique<gbavantro::GameSession>(options);
  if (!gbavantro::start_game(static_cast<int>(args.size()), argv.data(), *session)) {
    m.error = "start-up failed";
    return m;
  }
  if ((g_force_interp == 1) != (backend == Backend::kInterpreted)) {
    m.error = "the runner chose the other backend (images differ from the linked family?)";
  } else {
    const gba::GbaPpu& ppu = *session->ppu;
    const std::uint64_t start = ppu.frame_count;
    // Presented in place, as a headless run does: the guest leaves its frames only at the end.
    std::uint64_t limit = start + kWarmUpFrames;
    runtime_set_frame_present_hook([&ppu, &limit] { return ppu.frame_count >= limit; });
    while (ppu.frame_count < limit) gbavantro::run_guest_slice(*session);
    limit += kTimedFrames;
    g_frame_present_quit = false;
    const auto t0 = std::chrono::steady_clock::now();
    while (ppu.frame_count < limit) gbavantro::run_guest_slice(*session);
    const auto t1 = std::chrono::steady_clock::now();
    m.seconds = std::chrono::duration<double>(t1 - t0).count();
    for (const gbavantro::SelfHealMiss& miss : gbavantro::self_heal_snapshot().misses) {
      if (miss.pc >= kCartridgeCodeFirst) ++m.cartridge_misses;
    }
    m.ok = true;
  }
  runtime_set_frame_present_hook({});
  gbavantro::overlay_loader_shutdown();
  runtime_shutdown();
  gbavantro::set_active_bus(nullptr);
  gbavantro::set_active_ppu(nullptr);
  return m;
}

void BM_HeadlessFrames(benchmark::State& state, Backend backend) {
  double seconds = 0;
  std::uint64_t misses = 0;
  for (auto _ : state) {
    Measurement m;
    // Guest calls and interrupts are host calls: the guest runs on its own large stack.
    gbavantro::run_on_guest_stack([&] {
      m = run_once(backend);
      return 0;
    });
    if (!m.ok) {
      state.SkipWithError(m.error.c_str());
      return;
    }
    state.SetIterationTime(m.seconds);
    seconds += m.seconds;
    misses = m.cartridge_misses;
  }
  // Translated figures mean something only when the family covers the cartridge.
  state.counters["cartridge_misses"] = static_cast<double>(misses);
  state.counters["frames_per_second"] =
      benchmark::Counter(static_cast<double>(kTimedFrames), benchmark::Counter::kIsIterationInvariantRate);
  if (seconds > 0) g_fps[static_cast<int>(backend)] = static_cast<double>(kTimedFrames) * state.iterations() / seconds;
}

BENCHMARK_CAPTURE(BM_HeadlessFrames, translated, Backend::kTranslated)
    ->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeadlessFrames, interpreted, Backend::kInterpreted)
    ->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double translated = g_fps[static_cast<int>(Backend::kTranslated)];
  const double interpreted = g_fps[static_cast<int>(Backend::kInterpreted)];
  if (translated > 0 && interpreted > 0) {
    std::printf("%s: translated %.1f frames/s, interpreted %.1f frames/s, ratio %.2f\n", GBAVANTRO_BENCH_NAME,
                translated, interpreted, translated / interpreted);
  }
  return 0;
}

// Host CPU of a window run paced at 60 frames/s: the game runs the demo cartridge in a window
// on a private Xvfb for kFrames presented frames, and its user and system time (getrusage of
// the reaped child, every thread of it: guest, drawing, audio) over its wall time gives the
// share of one core it used. Run a few times; each run starts its own X server and folder.
//
// Without Xvfb on PATH the benchmark prints one line saying so and ends successfully.
//
// Two ways are measured: SDL's default renderer (under Xvfb that is Mesa's software GL, whose
// worker threads count against the game) and SDL's software renderer, closer to what the
// game's own code costs where a GPU takes the drawing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 600;
constexpr double kTargetCorePercent = 5.0;
constexpr int kXStartTimeoutMs = 15000;
constexpr int kIterations = 3;

bool have_tool(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// Xvfb on a display number it picks itself (-displayfd), stopped on destruction.
class PrivateX {
 public:
  PrivateX() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kXStartTimeoutMs);
    while (std::chrono::steady_clock::now() < until && poll(&p, 1, 100) >= 0) {
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateX() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  PrivateX(const PrivateX&) = delete;
  PrivateX& operator=(const PrivateX&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "gbavantro-window-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

struct RunFigures {
  bool ok = false;
  double wall_seconds = 0;
  double cpu_seconds = 0;  // user + system of the game process, all its threads
  std::string error;
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// One window run of kFrames frames; the game is a private copy (it remembers paths beside its
// executable) started in a fresh folder, its output kept there.
RunFigures window_run(const std::string& display, bool software_renderer) {
  RunFigures f;
  const Folder folder;
  if (folder.path.empty()) {
    f.error = "no temporary folder";
    return f;
  }
  const fs::path game = folder.path / "VelocariaVantro";
  std::error_code ec;
  fs::copy_file(GBAVANTRO_BENCH_GAME, game, ec);
  if (ec) {
    f.error = "cannot copy the game: " + ec.message();
    return f;
  }
  std::vector<std::string> args = {game.string(), "--rom", GBAVANTRO_BENCH_ROM, "--bios", GBAVANTRO_BENCH_BIOS,
                                   "--save", (folder.path / "bench.sav").string(), "--window", "--frames",
                                   std::to_string(kFrames)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"};
  if (software_renderer) env_text.push_back("SDL_RENDER_DRIVER=software");
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
        entry.rfind("SDL_RENDER_DRIVER=", 0) == 0) {
      continue;
    }
    env_text.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder.path / "stdout.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder.path / "stderr.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  rusage before{};
  getrusage(RUSAGE_CHILDREN, &before);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    f.error = "cannot start the game";
    return f;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto t1 = std::chrono::steady_clock::now();
  rusage after{};
  getrusage(RUSAGE_CHILDREN, &after);  // the X server is still running: only the game was reaped
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    f.error = "the game run failed; see its stderr";
    return f;
  }
  f.wall_seconds = std::chrono::duration<double>(t1 - t0).count();
  f.cpu_seconds = seconds_of(after.ru_utime) - seconds_of(before.ru_utime) + seconds_of(after.ru_stime) -
                  seconds_of(before.ru_stime);
  f.ok = true;
  return f;
}

double g_core_percent[2] = {0, 0};

void BM_WindowRunCpu(benchmark::State& state, bool software_renderer) {
  const PrivateX x;
  if (x.display().empty()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const RunFigures f = window_run(x.display(), software_renderer);
    if (!f.ok) {
      state.SkipWithError(f.error.c_str());
      return;
    }
    state.SetIterationTime(f.wall_seconds);
    cpu += f.cpu_seconds;
    wall += f.wall_seconds;
  }
  const double percent = wall > 0 ? 100.0 * cpu / wall : 0;
  state.counters["core_percent"] = percent;
  state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / (static_cast<double>(kFrames) * state.iterations());
  g_core_percent[software_renderer ? 1 : 0] = percent;
}

BENCHMARK_CAPTURE(BM_WindowRunCpu, default_renderer, false)
    ->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowRunCpu, software_renderer, true)
    ->UseManualTime()->Iterations(kIterations)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!have_tool("Xvfb")) {
    std::printf("bench_window_cpu: skipped, no Xvfb on PATH (a window run needs a display)\n");
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("bench_window_cpu: %d frames at 60 frames/s, %.1f%% of one core (default renderer), %.1f%% "
              "(software renderer); target under %.0f%%\n",
              kFrames, g_core_percent[0], g_core_percent[1], kTargetCorePercent);
  return 0;
}

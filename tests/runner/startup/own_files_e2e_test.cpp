// What a run writes never destroys what the user had, never reports a lost write as success, and
// never holds the run past a stop. Each output the game writes (the WRAM trace, the MMIO record,
// the input recording, the IRQ log, the battery save, the last-frame PNG) meets each target that
// can refuse it, through the real executable:
//   - a full file system (a 64 KiB tmpfs) with an old file in place: the old file stays byte for
//     byte, the reason is printed;
//   - a FIFO whose reader takes nothing and whose buffer is already full: a stop still ends the
//     run within the hang guard, the battery save flushed, the lost output named;
//   - a pipe (/dev/fd/N) whose reader has left: a broken pipe is reported, never a signal death;
//   - /dev/full: the device's refusal is reported.
// A failed output of the run ends it with exit code 1; the IRQ log is an exit report, whose
// failure is printed and never changes the exit code; a save that is no regular file refuses the
// start. Before, the kept outputs were truncated at open and every failure ended with exit 0, and
// a stalled reader held the run past SIGTERM and SIGINT until SIGKILL.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/e2e/support/run_program.h"
#include "runner/startup/fixtures.h"
#include "support/child_end.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Hang guards, not speed targets: a stopped run ends within about a second.
constexpr auto kShownLimit = 20s;
constexpr auto kEndLimit = 20s;
constexpr auto kSignalAfterShown = 200ms;
constexpr const char* kRunning = "cpu_backend=";
constexpr std::size_t kOldFileBytes = 3000;
constexpr const char* kSmallFileSystemSize = "size=64k";
constexpr std::size_t kFillChunk = 4096;

enum class Output { wram_trace, mmio_record, input_recording, irq_log, battery_save, png_dump };
enum class Target { full_file_system, stalled_fifo, leaving_reader, dev_full };

struct Row {
  const char* name;
  Output output;
  Target target;
  int exit_code;
  const char* reason;  // in stderr
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

constexpr const char* kNoSpace = "No space left on device";
constexpr const char* kStalled = "the reader took nothing before the stop";
constexpr const char* kBrokenPipe = "Broken pipe";
constexpr const char* kNotRegular = "save path is not a regular file";

// clang-format off
const Row kRows[] = {
  // output                                   target                   exit  reason
  {"wram_trace_full_fs",      Output::wram_trace,      Target::full_file_system, 1, kNoSpace},
  {"wram_trace_stalled_fifo", Output::wram_trace,      Target::stalled_fifo,     1, kStalled},
  {"wram_trace_reader_left",  Output::wram_trace,      Target::leaving_reader,   1, kBrokenPipe},
  {"wram_trace_dev_full",     Output::wram_trace,      Target::dev_full,         1, kNoSpace},
  {"mmio_full_fs",            Output::mmio_record,     Target::full_file_system, 1, kNoSpace},
  {"mmio_stalled_fifo",       Output::mmio_record,     Target::stalled_fifo,     1, kStalled},
  {"mmio_reader_left",        Output::mmio_record,     Target::leaving_reader,   1, kBrokenPipe},
  {"mmio_dev_full",           Output::mmio_record,     Target::dev_full,         1, kNoSpace},
  {"record_full_fs",          Output::input_recording, Target::full_file_system, 1, kNoSpace},
  {"record_stalled_fifo",     Output::input_recording, Target::stalled_fifo,     1, kStalled},
  {"record_reader_left",      Output::input_recording, Target::leaving_reader,   1, kBrokenPipe},
  {"record_dev_full",         Output::input_recording, Target::dev_full,         1, kNoSpace},
  {"irq_log_full_fs",         Output::irq_log,         Target::full_file_system, 0, kNoSpace},
  {"irq_log_stalled_fifo",    Output::irq_log,         Target::stalled_fifo,     0, kStalled},
  {"irq_log_reader_left",     Output::irq_log,         Target::leaving_reader,   0, kBrokenPipe},
  {"irq_log_dev_full",        Output::irq_log,         Target::dev_full,         0, kNoSpace},
  {"save_full_fs",            Output::battery_save,    Target::full_file_system, 1, kNoSpace},
  {"save_stalled_fifo",       Output::battery_save,    Target::stalled_fifo,     1, kNotRegular},
  {"save_reader_left",        Output::battery_save,    Target::leaving_reader,   1, kNotRegular},
  {"save_dev_full",           Output::battery_save,    Target::dev_full,         1, kNotRegular},
  {"png_full_fs",             Output::png_dump,        Target::full_file_system, 1, kNoSpace},
  {"png_stalled_fifo",        Output::png_dump,        Target::stalled_fifo,     1, kStalled},
  {"png_reader_left",         Output::png_dump,        Target::leaving_reader,   1, kBrokenPipe},
  {"png_dev_full",            Output::png_dump,        Target::dev_full,         1, kNoSpace},
};
// clang-format on

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::uint8_t> old_contents() {
  std::vector<std::uint8_t> bytes(kOldFileBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// A 64 KiB tmpfs at `at`, in a mount namespace of this test process alone (each case runs in a
// process of its own), so nothing outlives the case even when it fails.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& at) : at_(at) {
    fs::create_directories(at);
    if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, kSmallFileSystemSize) == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

  // Writes a filler file until the file system refuses more.
  void fill() const {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<char> chunk(kFillChunk, 'f');
    while (::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    const int err = errno;
    ::close(fd);
    ASSERT_EQ(err, ENOSPC);
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string why_;
};

// A FIFO with a reader that never reads, its buffer filled first: the next write waits.
struct StalledFifo {
  explicit StalledFifo(const fs::path& path) {
    if (::mkfifo(path.c_str(), 0644) != 0) return;
    reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const std::vector<char> chunk(kFillChunk, 'x');
    while (writer >= 0 && ::write(writer, chunk.data(), chunk.size()) > 0) {
    }
    full = writer >= 0 && errno == EAGAIN;
    if (writer >= 0) ::close(writer);
  }
  ~StalledFifo() {
    if (reader >= 0) ::close(reader);
  }
  StalledFifo(const StalledFifo&) = delete;
  StalledFifo& operator=(const StalledFifo&) = delete;
  int reader = -1;
  bool full = false;
};

// A pipe whose write end the game inherits as /dev/fd/N, and whose reader is gone before the
// run writes (for the trace, it leaves after the first 100 bytes).
struct LeavingPipe {
  explicit LeavingPipe(std::size_t take) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    writer = fds[1];
    ::fcntl(writer, F_SETFD, 0);  // inherited by the game
    reader = std::thread([fd = fds[0], take] {
      std::vector<char> buffer(take);
      std::size_t got = 0;
      while (got < take) {
        const ssize_t n = ::read(fd, buffer.data() + got, take - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }
  ~LeavingPipe() {
    close_writer();
    if (reader.joinable()) reader.join();
  }
  LeavingPipe(const LeavingPipe&) = delete;
  LeavingPipe& operator=(const LeavingPipe&) = delete;
  // The test's own copy goes once the game has its own, so the reader sees the end of the data.
  void close_writer() {
    if (writer >= 0) ::close(std::exchange(writer, -1));
  }
  std::string path() const { return "/dev/fd/" + std::to_string(writer); }
  int writer = -1;
  std::thread reader;
};

constexpr std::size_t kTraceReaderTakes = 100;

// How the run is told to write the output to path.
void name_output(Output output, const std::string& path, std::vector<std::string>& args,
                 std::vector<std::pair<std::string, std::string>>& env) {
  switch (output) {
    case Output::wram_trace: env.emplace_back("GBAVANTRO_WRAM_TRACE", path); break;
    case Output::mmio_record:
      env.emplace_back("GBAVANTRO_MMIO_CAP", "1");
      env.emplace_back("GBAVANTRO_MMIO_DUMP", path);
      break;
    case Output::input_recording: env.emplace_back("GBAVANTRO_INPUT_RECORD", path); break;
    case Output::irq_log: env.emplace_back("GBAVANTRO_IRQ_LOG", path); break;
    case Output::battery_save: args.insert(args.end(), {"--save", path}); break;
    case Output::png_dump: args.insert(args.end(), {"--dump-png", path}); break;
  }
}

bool output_shows(const fs::path& folder, pid_t pid, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + kShownLimit;
  while (std::chrono::steady_clock::now() < until) {
    if (has(file_text((folder / "stdout.txt").string()) + file_text((folder / "stderr.txt").string()), text)) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
      return false;  // ended before it showed: nothing to stop
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

struct Outcome {
  ProgramResult result;
  bool ended = true;
};

// Runs the demo with the output named; a stalled run is stopped with `signal` once it runs.
Outcome run_with_output(const TempDir& dir, Output output, const std::string& path, bool long_run, int signal,
                        LeavingPipe* pipe) {
  std::vector<std::string> args = {"--rom", kDemoRom, "--bios", kVantroBios, "--no-window"};
  args.insert(args.end(), {"--frames", long_run ? "1000000" : "30"});
  std::vector<std::pair<std::string, std::string>> env;
  if (output != Output::battery_save) args.insert(args.end(), {"--save", dir.file("game.sav")});
  name_output(output, path, args, env);
  Outcome o;
  o.result = run_program(ProgramRun{copy_game_executable(dir.path()), args, dir.path(), env,
                                    [&](pid_t pid, const fs::path&) {
    if (pipe != nullptr) pipe->close_writer();
    if (!long_run) return;
    if (output_shows(dir.path(), pid, kRunning)) {
      std::this_thread::sleep_for(kSignalAfterShown);
      ::kill(pid, signal);
    }
    o.ended = ended_within(pid, kEndLimit);
  }});
  return o;
}

class OwnFiles : public ::testing::TestWithParam<Row> {};

TEST_P(OwnFiles, KeepsWhatWasThereAndSaysWhatWasLost) {
  const Row& row = GetParam();
  TempDir dir;
  std::unique_ptr<SmallFileSystem> small;
  std::unique_ptr<StalledFifo> fifo;
  std::unique_ptr<LeavingPipe> pipe;
  std::string path;
  switch (row.target) {
    case Target::full_file_system: {
      small = std::make_unique<SmallFileSystem>(dir.path() / "small");
      if (!small->mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << small->why();
      path = (dir.path() / "small" / "old.out").string();
      write_bytes(path, old_contents());
      small->fill();
      break;
    }
    case Target::stalled_fifo:
      path = dir.file("stall.fifo");
      fifo = std::make_unique<StalledFifo>(path);
      ASSERT_TRUE(fifo->full);
      break;
    case Target::leaving_reader:
      pipe = std::make_unique<LeavingPipe>(row.output == Output::wram_trace ? kTraceReaderTakes : 0);
      ASSERT_GE(pipe->writer, 0);
      path = pipe->path();
      break;
    case Target::dev_full: path = "/dev/full"; break;
  }

  const bool stopped = row.target == Target::stalled_fifo;
  const Outcome o = run_with_output(dir, row.output, path, stopped, SIGTERM, pipe.get());
  ASSERT_TRUE(o.ended) << "still running after the stop\n" << o.result.err;
  EXPECT_EQ(o.result.exit_code, row.exit_code) << "-1: ended by a signal\n" << o.result.err;
  EXPECT_TRUE(has(o.result.err, row.reason)) << o.result.err;
  if (row.target == Target::full_file_system) {
    EXPECT_EQ(file_bytes(path), old_contents()) << "the old file must stay byte for byte";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "small"), fs::directory_iterator{}), 2)
        << "nothing beside the old file and the filler";
  }
  if (row.output != Output::battery_save) {
    // The run went on to its normal end: the final lines printed and the demo's save written,
    // unless the stop came while the output stalled the start, before the demo's first step.
    EXPECT_TRUE(has(o.result.out, "\nfinal_pc=0x")) << o.result.out;
    EXPECT_TRUE(has(o.result.out, "save_flushed") || has(o.result.out, " steps=0 ")) << o.result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OwnFiles, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// Each stop signal ends a run blocked on a reader that takes nothing, through the normal end.
class StalledReaderStop : public ::testing::TestWithParam<int> {};

TEST_P(StalledReaderStop, EndsTheRunWithTheSaveFlushed) {
  TempDir dir;
  const std::string path = dir.file("stall.fifo");
  const StalledFifo fifo(path);
  ASSERT_TRUE(fifo.full);
  const Outcome o = run_with_output(dir, Output::wram_trace, path, true, GetParam(), nullptr);
  ASSERT_TRUE(o.ended) << "still running after the stop\n" << o.result.err;
  EXPECT_EQ(o.result.exit_code, 1) << o.result.err;
  EXPECT_TRUE(has(o.result.err, std::string("WRAM trace ") + path + ": " + kStalled)) << o.result.err;
  EXPECT_TRUE(has(o.result.out, "save_flushed")) << o.result.out;
  EXPECT_EQ(file_bytes(dir.file("game.sav")).size(), 32768u);
}

INSTANTIATE_TEST_SUITE_P(Signals, StalledReaderStop, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& p) { return std::string(sigabbrev_np(p.param)); });

}  // namespace
}  // namespace gbavantro::testing

// Outputs kept open while a run goes on: a regular file is replaced only once the output is
// complete (never truncated at the start, never left half-written), and a stream's writes give up
// on a reader that takes nothing once a stop is requested, or that has left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/kept_output.h"
#include "platform/stop_flag.h"
#include "platform/waiting_stream.h"
#include "support/temp_dir.h"

namespace gbavantro::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kHangGuard = 10s;  // a stopped write gives up within a fraction of a second

std::string text_of(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = testing::read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

std::size_t entries_in(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

TEST(KeptOutput, ReplacesARegularFileOnlyOnceFinished) {
  struct Case {
    const char* name;
    bool old_file;
  };
  for (const Case c : {Case{"an old file", true}, Case{"a new name", false}}) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string path = dir.file("trace.jsonl");
    if (c.old_file) dir.write("trace.jsonl", std::string("old contents\n"));
    std::string error;
    auto out = KeptOutput::open("[test] trace", path, &error);
    ASSERT_TRUE(out) << error;
    std::fputs("new line 1\n", out->stream());
    ASSERT_TRUE(out->flush());
    std::fputs("new line 2\n", out->stream());
    ASSERT_TRUE(out->flush());
    // Mid-run the path still shows what was there, whole.
    EXPECT_EQ(fs::exists(path), c.old_file);
    if (c.old_file) EXPECT_EQ(text_of(path), "old contents\n");
    EXPECT_TRUE(out->finish());
    EXPECT_EQ(text_of(path), "new line 1\nnew line 2\n");
    EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file left";
  }
}

TEST(KeptOutput, LeftUnfinishedKeepsTheOldFile) {
  testing::TempDir dir;
  const std::string path = dir.write("record.txt", std::string("old recording\n"));
  {
    std::string error;
    auto out = KeptOutput::open("[test] recording", path, &error);
    ASSERT_TRUE(out) << error;
    std::fputs("half of a new one", out->stream());
    out->flush();
  }
  EXPECT_EQ(text_of(path), "old recording\n");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

// A pipe whose buffer is full and whose reader never reads; the write end comes back.
int full_pipe(int* reader) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  const std::vector<char> chunk(4096, 'x');
  while (::write(fds[1], chunk.data(), chunk.size()) > 0) {
  }
  *reader = fds[0];
  return fds[1];
}

TEST(WaitingStream, GivesUpOnAStalledReaderOnceStopped) {
  int reader = -1;
  const int writer = full_pipe(&reader);
  ASSERT_GE(writer, 0);
  std::FILE* stream = open_waiting_stream(writer, true);
  ASSERT_NE(stream, nullptr);
  clear_stop();
  std::thread stopper([] {
    std::this_thread::sleep_for(100ms);
    request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  std::fputs("a line the reader never takes\n", stream);
  errno = 0;
  EXPECT_NE(std::fflush(stream), 0);
  EXPECT_EQ(errno, EINTR);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kHangGuard);
  stopper.join();
  // The stream stays failed: a later write does not wait again.
  std::fputs("more", stream);
  EXPECT_NE(std::fflush(stream), 0);
  EXPECT_EQ(write_failure_reason(EINTR), "the reader took nothing before the stop");
  std::fclose(stream);
  ::close(reader);
  clear_stop();
}

TEST(KeptOutput, AStreamWhoseReaderLeftFailsOnceAndFinishesFalse) {
  std::signal(SIGPIPE, SIG_IGN);  // as the game does: a write to a pipe without a reader fails
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  std::string error;
  auto out = KeptOutput::open("[test] trace", "/dev/fd/" + std::to_string(fds[1]), &error);
  ASSERT_TRUE(out) << error;
  std::fputs("{\"f\":1}\n", out->stream());
  EXPECT_FALSE(out->flush());
  EXPECT_TRUE(out->failed());
  EXPECT_FALSE(out->finish());
  ::close(fds[1]);
}

}  // namespace
}  // namespace gbavantro::platform

// Paths a user names for the program's outputs, written by what they are: a descriptor named by
// path in place (never looked up and replaced by name: a trace aimed at /dev/stdout once renamed
// a new file over the log the shell had redirected), a device or FIFO as it is, a FIFO without a
// reader refused at once, a folder refused, a file or new name replaced whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "platform/user_output.h"
#include "platform/write_target.h"
#include "support/temp_dir.h"

namespace gbavantro::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr auto kRefusalBound = std::chrono::seconds(5);  // a hang guard: a refusal never waits

std::string text_of(const fs::path& path) {
  const auto bytes = testing::read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What reaches the read end of a pipe within a moment.
std::string drain(int fd) {
  std::string got;
  char buffer[256];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 100) > 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

struct Descriptor {
  explicit Descriptor(int value) : fd(value) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd;
};

std::string fd_path(const char* prefix, int fd) { return prefix + std::to_string(fd); }

TEST(WriteTarget, NamedDescriptors) {
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/7";
  struct Case {
    std::string path;
    int descriptor;
  } cases[] = {
      {"/dev/stdin", 0},    {"/dev/stdout", 1},        {"/dev/stderr", 2},       {"/dev/./stdout", 1},
      {"/dev/fd/9", 9},     {"/proc/self/fd/12", 12},  {own, 7},                 {"/proc/thread-self/fd/3", 3},
      {"/dev/fd/", -1},     {"/dev/fd/1x", -1},        {"/dev/fd/-1", -1},       {"/dev/fd/99999999999", -1},
      {"/dev/stdout2", -1}, {"stdout", -1},            {"", -1},                 {"/proc/0/fd/1", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(named_descriptor(c.path), c.descriptor) << c.path;
}

TEST(WriteTarget, EachKindOfPath) {
  TempDir dir;
  const std::string file = dir.write("kept.csv", std::string("old"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink("/dev/stderr", dir.path() / "to_stderr");
  fs::create_symlink("fifo", dir.path() / "to_fifo");
  fs::create_symlink("loop_b", dir.path() / "loop_a");
  fs::create_symlink("loop_a", dir.path() / "loop_b");
  const Descriptor read_only{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  ASSERT_GE(read_only.fd, 0);
  const Descriptor closed{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
  const std::string closed_path = fd_path("/dev/fd/", closed.fd);
  ::close(closed.fd);  // the number stays free: nothing else opens in between

  struct Case {
    std::string path;
    WriteTargetKind kind;
    std::string where;  // resolved path, or the reason for a refusal
  } cases[] = {
      {file, WriteTargetKind::file, file},
      {dir.file("new.csv"), WriteTargetKind::file, dir.file("new.csv")},
      {"/dev/stdout", WriteTargetKind::descriptor, "/dev/stdout"},
      {dir.file("to_stderr"), WriteTargetKind::descriptor, "/dev/stderr"},
      {"/dev/null", WriteTargetKind::device, "/dev/null"},
      {"nul", WriteTargetKind::device, "/dev/null"},
      {"NUL", WriteTargetKind::device, "/dev/null"},
      {dir.file("to_fifo"), WriteTargetKind::fifo, dir.file("fifo")},
      {dir.file("folder"), WriteTargetKind::refused, "cannot write " + dir.file("folder") + ": is a folder"},
      {dir.file("loop_a"), WriteTargetKind::refused,
       "cannot follow " + dir.file("loop_a") + ": Too many levels of symbolic links"},
      {fd_path("/dev/fd/", read_only.fd), WriteTargetKind::refused,
       "cannot write " + fd_path("/dev/fd/", read_only.fd) + ": the descriptor is not open for writing"},
      {closed_path, WriteTargetKind::refused, "cannot write " + closed_path + ": Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const WriteTarget t = find_write_target(c.path);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.kind == WriteTargetKind::refused ? t.reason : t.path, c.where);
  }
}

// The shell's redirection: the report lands at the descriptor's place, between what was written
// before and after it, in the same file; the atomic writer refuses the name instead of renaming
// a new file over the log.
TEST(UserOutput, ADescriptorOnAFileIsWrittenInPlaceNeverReplaced) {
  TempDir dir;
  const std::string log = dir.file("o.txt");
  const Descriptor out{::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  ASSERT_GE(out.fd, 0);
  ASSERT_EQ(::write(out.fd, "status\n", 7), 7);
  const ino_t inode = inode_of(log);
  fs::create_symlink(fd_path("/proc/self/fd/", out.fd), dir.path() / "link.csv");

  for (const std::string& name : {fd_path("/dev/fd/", out.fd), dir.file("link.csv")}) {
    std::string error;
    EXPECT_FALSE(write_file_atomic(name, std::string("state"), &error)) << name;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(check_atomic_write(name, &error)) << name;
    std::string written;
    EXPECT_TRUE(write_user_output(name, std::string("csv,1\n"), &written)) << written;
  }
  ASSERT_EQ(::write(out.fd, "final_pc\n", 9), 9);
  EXPECT_EQ(text_of(log), "status\ncsv,1\ncsv,1\nfinal_pc\n");
  EXPECT_EQ(inode_of(log), inode);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // no temporary
}

TEST(UserOutput, APipeAndAFifoWithAReaderGetTheBytes) {
  TempDir dir;
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const Descriptor read_end{ends[0]};
  const Descriptor write_end{ends[1]};
  std::string error;
  ASSERT_TRUE(write_user_output(fd_path("/dev/fd/", write_end.fd),
                                [](std::FILE* f) { return std::fputs("through the pipe\n", f) >= 0; }, &error))
      << error;
  EXPECT_EQ(drain(read_end.fd), "through the pipe\n");

  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Descriptor reader{::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  ASSERT_GE(reader.fd, 0);
  ASSERT_TRUE(write_user_output(fifo, std::string("through the fifo\n"), &error)) << error;
  EXPECT_EQ(drain(reader.fd), "through the fifo\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// Refusals come at once, name the path as given, and leave the target as it was; the null
// device in either spelling takes the bytes and keeps nothing.
TEST(UserOutput, RefusalsAndTheNullDevice) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  struct Case {
    std::string path;
    bool opens;  // open_user_output gives a stream
    bool written;
    std::string reason;
    AtomicWriteStage stage;
  } cases[] = {
      {fifo, false, false, "cannot write " + fifo + ": no reader on the FIFO", AtomicWriteStage::not_regular},
      {dir.file("folder"), false, false, "cannot write " + dir.file("folder") + ": is a folder",
       AtomicWriteStage::not_regular},
      // A device is opened as it is: this one refuses only the bytes.
      {"/dev/full", true, false, "cannot write /dev/full: No space left on device", AtomicWriteStage::write},
      {"/dev/null", true, true, "", AtomicWriteStage::none},
      {"nul", true, true, "", AtomicWriteStage::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto started = std::chrono::steady_clock::now();
    AtomicWriteFailure failure;
    EXPECT_EQ(write_user_output(c.path, [](std::FILE* f) { return std::fputs("x\n", f) >= 0; }, failure), c.written);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kRefusalBound);
    EXPECT_EQ(failure.message, c.reason);
    EXPECT_EQ(failure.stage, c.stage);
    std::string error;
    std::FILE* f = open_user_output(c.path, &error);
    EXPECT_EQ(f != nullptr, c.opens) << error;
    EXPECT_EQ(error, c.opens ? "" : c.reason);
    EXPECT_TRUE(close_user_output(f));
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
  EXPECT_FALSE(fs::exists(dir.path() / "nul"));
}

TEST(UserOutput, FilesAndNewNamesAreWrittenWholeAndTheStandardStreamsStayOpen) {
  TempDir dir;
  const std::string kept = dir.write("kept.csv", std::string("old contents, longer than the new\n"));
  std::string error;
  ASSERT_TRUE(write_user_output(kept, std::string("new\n"), &error)) << error;
  ASSERT_TRUE(write_user_output(dir.file("made.csv"), std::string("made\n"), &error)) << error;
  EXPECT_EQ(text_of(kept), "new\n");
  EXPECT_EQ(text_of(dir.file("made.csv")), "made\n");

  std::FILE* recording = open_user_output(dir.file("recording.csv"), &error);
  ASSERT_NE(recording, nullptr) << error;
  std::fputs("line\n", recording);
  EXPECT_TRUE(close_user_output(recording));
  EXPECT_EQ(text_of(dir.file("recording.csv")), "line\n");

  EXPECT_EQ(open_user_output("/dev/stdout", &error), stdout);
  EXPECT_EQ(open_user_output("/dev/stderr", &error), stderr);
  EXPECT_TRUE(close_user_output(stderr));
  EXPECT_NE(::fcntl(STDERR_FILENO, F_GETFD), -1);  // flushed, still open
}

}  // namespace
}  // namespace gbavantro::platform

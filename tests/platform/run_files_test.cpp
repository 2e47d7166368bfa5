// The run's own files and descriptors as outputs meet them: every name that leads to a file the
// run reads (a link, a chain of links, a hard link, a linked folder, "./") is that file and is
// refused with the bytes kept, while a copy or a neighbour is not; a descriptor named by path is
// written only when it was open at the record and still leads to the same file; and standard
// output handed to a binary carries nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/given_descriptors.h"
#include "platform/run_files.h"
#include "platform/user_output.h"
#include "platform/write_target.h"
#include "support/temp_dir.h"

namespace gbavantro::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct RunFilesScope {
  RunFilesScope() { clear_run_files(); }
  ~RunFilesScope() { clear_run_files(); }
};

TEST(RunFiles, EveryNameOfTheRunsFilesIsThatFile) {
  TempDir dir;
  RunFilesScope scope;
  const std::string rom = dir.write("game.gba", std::string("ROM bytes"));
  const std::string copy = dir.write("copy.gba", std::string("ROM bytes"));
  const std::string save = dir.file("new.sav");  // not made yet: the first flush makes it
  fs::create_directory(dir.path() / "sub");
  fs::create_symlink("game.gba", dir.path() / "link.gba");
  fs::create_symlink("link.gba", dir.path() / "chain.gba");
  fs::create_hard_link(rom, dir.path() / "hard.gba");
  fs::create_directory_symlink(dir.path(), dir.path() / "sub" / "up");
  add_run_file("ROM", rom);
  add_run_file("battery save", save);

  struct Case {
    std::string path;
    const char* role;  // null: no run file
  } cases[] = {
      {rom, "ROM"},
      {dir.path().string() + "/./game.gba", "ROM"},
      {dir.file("link.gba"), "ROM"},
      {dir.file("chain.gba"), "ROM"},
      {dir.file("hard.gba"), "ROM"},
      {dir.file("sub/up/game.gba"), "ROM"},
      {save, "battery save"},
      {dir.file("sub/up/new.sav"), "battery save"},
      {copy, nullptr},
      {dir.file("game.gba.png"), nullptr},
      {dir.file("sub/new.sav"), nullptr},
      {"/dev/null", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<RunFile> found = run_file_at(c.path);
    if (c.role == nullptr) {
      EXPECT_FALSE(found.has_value()) << c.path;
      EXPECT_EQ(run_file_refusal("--dump-png", c.path), "") << c.path;
      continue;
    }
    ASSERT_TRUE(found.has_value()) << c.path;
    EXPECT_EQ(found->role, c.role) << c.path;
    const std::string named = found->role == "ROM" ? rom : save;
    EXPECT_EQ(run_file_refusal("--dump-png", c.path), "--dump-png names the run's " + std::string(c.role) + " (" +
                                                          named + ")");

    // Whatever writes there is refused and changes nothing.
    const WriteTarget target = find_write_target(c.path);
    EXPECT_EQ(target.kind, WriteTargetKind::refused) << c.path;
    EXPECT_EQ(target.reason, "cannot write " + c.path + ": it is the run's " + c.role + " (" + named + ")");
    std::string error;
    EXPECT_FALSE(write_user_output(c.path, std::string_view("picture"), &error)) << c.path;
  }
  const auto bytes = testing::read_bytes(rom);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ROM bytes");
  EXPECT_FALSE(fs::exists(save));
}

// One process, one record: the descriptors open before it are the given ones.
TEST(GivenDescriptors, OnlyWhatWasOpenAtTheRecordAndStillTheSameFile) {
  TempDir dir;
  const int given = ::open(dir.file("given.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int reused = ::open(dir.file("first.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(given, 0);
  ASSERT_GE(reused, 0);
  record_given_descriptors();

  // The number of a given descriptor closed and taken by a file of the program's own.
  ::close(reused);
  const int own_on_old_number = ::open(dir.file("second.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(own_on_old_number, reused);
  const int own = ::open(dir.file("own.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(own, 0);

  const std::string given_path = "/dev/fd/" + std::to_string(given);
  EXPECT_EQ(given_descriptor(given), given);
  EXPECT_EQ(find_write_target(given_path).kind, WriteTargetKind::descriptor);
  EXPECT_EQ(given_descriptor_refusal("GBAVANTRO_IRQ_LOG", given_path), "");
  std::string error;
  ASSERT_TRUE(write_user_output(given_path, std::string_view("kept\n"), &error)) << error;

  for (const int fd : {own, own_on_old_number}) {
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
      const std::string path = prefix + std::to_string(fd);
      EXPECT_EQ(given_descriptor(fd), -1) << path;
      const WriteTarget target = find_write_target(path);
      EXPECT_EQ(target.kind, WriteTargetKind::refused) << path;
      EXPECT_EQ(target.reason, "cannot write " + path + ": " + kNotGivenReason);
      EXPECT_EQ(given_descriptor_refusal("GBAVANTRO_IRQ_LOG", path),
                "GBAVANTRO_IRQ_LOG: cannot write " + path + ": " + kNotGivenReason);
      EXPECT_FALSE(write_user_output(path, std::string_view("lost\n"), &error)) << path;
    }
  }
  const auto kept = testing::read_bytes(dir.file("given.log"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept\n");
  EXPECT_TRUE(testing::read_bytes(dir.file("second.log")).empty());
  EXPECT_TRUE(testing::read_bytes(dir.file("own.log")).empty());
  ::close(given);
  ::close(own);
  ::close(own_on_old_number);
}

// In a child whose standard output and error are files: text printed before and after the
// binary, and the binary named as /dev/stdout (and through a link to it).
TEST(GivenDescriptors, StandardOutputReservedForABinaryCarriesItAlone) {
  TempDir dir;
  const std::string out = dir.file("out.bin");
  const std::string err = dir.file("err.txt");
  fs::create_symlink("/dev/stdout", dir.path() / "picture.png");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    forget_given_descriptors();  // the parent's record, when an earlier case took one
    record_given_descriptors();
    std::printf("before\n");
    const bool reserved = reserve_standard_output_for(dir.file("picture.png"));
    std::printf("after\n");
    std::string error;
    const bool written = write_user_output(dir.file("picture.png"), std::string_view("\x89PNG-bytes"), &error) &&
                         write_user_output("/dev/stdout", std::string_view("|more"), &error);
    std::printf("last\n");
    std::fflush(stdout);
    ::_exit(reserved && written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto bin = testing::read_bytes(out);
  const auto text = testing::read_bytes(err);
  EXPECT_EQ(std::string(bin.begin(), bin.end()), "before\n\x89PNG-bytes|more");
  EXPECT_EQ(std::string(text.begin(), text.end()), "after\nlast\n");
}

}  // namespace
}  // namespace gbavantro::platform

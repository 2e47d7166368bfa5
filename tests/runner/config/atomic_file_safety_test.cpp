// The atomic writer where saves were lost: links replaced by plain files, devices and FIFOs
// replaced, two writers sharing one temporary name, and what interrupted writes leave behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "support/temp_dir.h"

namespace gbavantro::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempDir;

// Runs the atomic writer and its cleanup of temporaries on real files, links and FIFOs, each test
// in its own TempDir. The tests compare what the call reported, what the target then holds and
// which entries the folder has. The entry count is what exposes a leftover temporary, so a test
// that gains a file must raise its expected number. Images repeat a single byte value, which lets
// the concurrent test recognise a mixed file just by comparing bytes.
std::vector<std::uint8_t> image(std::size_t size, std::uint8_t value) { return std::vector<std::uint8_t>(size, value); }

// Counts direct children only, and a link is one entry whether or not its target exists. The
// default-constructed iterator marks the end of the walk.
std::size_t entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicWriteTarget, LinksAreFollowedAndStayLinks) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  dir.write("real/c.sav", std::string("old"));
  fs::create_symlink("b.sav", dir.path() / "a.sav");      // a -> b -> real/c, both relative
  // A relative link is resolved from the folder that holds it, not from the working directory.
  fs::create_symlink("real/c.sav", dir.path() / "b.sav");
  fs::create_symlink(dir.file("real/new.sav"), dir.path() / "dangling.sav");  // absolute, target missing

  std::string error;
  ASSERT_TRUE(write_file_atomic(dir.file("a.sav"), std::string("new"), &error)) << error;
  ASSERT_TRUE(write_file_atomic(dir.file("dangling.sav"), std::string("made"), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir.path() / "a.sav"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "b.sav"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.sav"));
  const auto c = read_bytes(dir.path() / "real/c.sav");
  EXPECT_EQ(std::string(c.begin(), c.end()), "new");
  const auto made = read_bytes(dir.path() / "real/new.sav");
  EXPECT_EQ(std::string(made.begin(), made.end()), "made");
  EXPECT_EQ(entries(dir.path()), 4u);  // real, a, b, dangling: no temporary left anywhere
  // c.sav and new.sav. A temporary made beside the resolved file, rather than beside the link,
  // would show up here.
  EXPECT_EQ(entries(dir.path() / "real"), 2u);
}

TEST(AtomicWriteTarget, AnythingButARegularFileIsRefusedUntouched) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink("fifo", dir.path() / "to_fifo");
  struct Case {
    const char* name;
    // The path the message must name is the end of the link chain: to_fifo has to report fifo, not
    // the name the caller passed.
    std::string resolved;
  };
  const Case cases[] = {{"fifo", dir.file("fifo")}, {"folder", dir.file("folder")}, {"to_fifo", dir.file("fifo")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AtomicWriteFailure failure;
    // The span views a temporary vector that lives until the end of the full expression, so it
    // outlasts the call. Keeping the span in a variable first would leave it dangling.
    EXPECT_FALSE(write_file_atomic(dir.file(c.name), std::span<const std::uint8_t>(image(4, 1)), failure));
    EXPECT_EQ(failure.stage, AtomicWriteStage::not_regular);
    EXPECT_EQ(failure.message, "cannot replace " + c.resolved + ": not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(fs::is_empty(dir.path() / "folder"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "to_fifo"));
  EXPECT_EQ(entries(dir.path()), 3u);

  // Links that name each other never reach a file whose type could be judged, so the failure
  // belongs to the check stage and not to not_regular.
  fs::create_symlink("loop_b", dir.path() / "loop_a");
  fs::create_symlink("loop_a", dir.path() / "loop_b");
  AtomicWriteFailure failure;
  EXPECT_FALSE(write_file_atomic(dir.file("loop_a"), std::span<const std::uint8_t>(image(4, 1)), failure));
  EXPECT_EQ(failure.stage, AtomicWriteStage::check);
  EXPECT_NE(failure.message.find("Too many levels of symbolic links"), std::string::npos) << failure.message;
}

TEST(AtomicWriteTarget, ModeOfAReplacedFileIsKeptAndANewOneFollowsTheUmask) {
  TempDir dir;
  const std::string kept = dir.write("kept.sav", std::string("x"));
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ::umask(027);
  std::string error;
  ASSERT_TRUE(write_file_atomic(kept, std::string("y"), &error)) << error;
  ASSERT_TRUE(write_file_atomic(dir.file("new.sav"), std::string("z"), &error)) << error;
  const auto mode = [](const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // st_mode also carries the file type. The mask leaves the permission bits, so 0100640 for a
    // regular file becomes 0640.
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode(kept), 0640u);
  EXPECT_EQ(mode(dir.file("new.sav")), 0640u);  // 0644 less the umask 027
}

// Two writers of one file once shared one temporary name: one's rename found it gone, or
// renamed the other's half-written file into place. Each writer now has its own.
TEST(AtomicWriteTarget, ConcurrentWritersNeverTearTheFile) {
  constexpr int kWriters = 4;
  constexpr int kWritesEach = 100;
  constexpr std::size_t kImageBytes = 32768;
  TempDir dir;
  const std::string target = dir.file("shared.sav");
  // The file has to exist in full before the reader starts, because a read of any other length
  // counts as torn.
  ASSERT_TRUE(write_file_atomic(target, std::span<const std::uint8_t>(image(kImageBytes, 0)), nullptr));
  std::atomic<int> failures{0};
  std::atomic<int> torn{0};
  std::atomic<bool> writing{true};
  std::thread reader([&] {
    while (writing) {
      const auto bytes = read_bytes(target);
      const bool whole = bytes.size() == kImageBytes && std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) {
                           return b == bytes.front();
                         });
      if (!whole) ++torn;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 1; w <= kWriters; ++w) {
    // w is captured by value because the loop changes it while the thread may already be running.
    // The rest is shared by reference and outlives the threads, which are joined below.
    writers.emplace_back([&, w] {
      const auto bytes = image(kImageBytes, static_cast<std::uint8_t>(w));
      for (int i = 0; i < kWritesEach; ++i) {
        if (!write_file_atomic(target, std::span<const std::uint8_t>(bytes), nullptr)) ++failures;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  // The writers are joined first, so the reader keeps watching through the last write. The flag
  // must be cleared before the reader is joined, or its loop would never end.
  writing = false;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(AtomicWriteTarget, StaleTemporariesOfOneTargetAreRemovedAndNothingElse) {
  TempDir dir;
  dir.write("game.sav", std::string("save"));
  for (const char* name : {"game.sav.tmp.a1B2c3", "game.sav.tmp.Zz9yY8", "game.sav.tmp.abc", "other.sav.tmp.a1B2c3",
                           "game.sav.tmp", "game.sav.lock"}) {
    dir.write(name, std::string("left"));
  }
  // The suffix "folder" has six characters, like the two that are removed, so its length does not
  // spare it: a directory must survive even under such a name.
  fs::create_directory(dir.path() / "game.sav.tmp.folder");
  fs::create_symlink("game.sav", dir.path() / "link.sav");
  EXPECT_EQ(remove_stale_temporaries(dir.file("link.sav")), 2u);  // through the link, for its target
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"game.sav", "game.sav.tmp.abc", "other.sav.tmp.a1B2c3", "game.sav.tmp",
                                         "game.sav.lock", "game.sav.tmp.folder", "link.sav"}));
}

}  // namespace
}  // namespace gbavantro::platform

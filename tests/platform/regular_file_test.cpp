// The regular-file reader: what it makes of each thing that can sit where a file is expected,
// the one line it prints for a misplaced file, and the line chunks its callers parse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/regular_file.h"
#include "platform/text_lines.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using gbavantro::platform::ReadFailure;
using gbavantro::platform::ReadStatus;
using gbavantro::testing::TempDir;

// Small enough to build both sides of the limit: 16 bytes still fit, 17 are refused. A reason text
// in the table below spells out 16, so change both together.
constexpr std::uint64_t kLimit = 16;

TEST(RegularFile, EachThingInAFilesPlace) {
  TempDir dir;
  const std::string fifo = dir.file("fifo");
  // Nothing opens the writing end, so a reader that opened this the plain blocking way would hang
  // the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string device = dir.file("zero");
  // The link leads to a device that never ends, so the reader has to judge what the link points
  // to, not the link.
  fs::create_symlink("/dev/zero", device);
  const std::string folder = dir.file("folder");
  fs::create_directory(folder);
  const std::string big = dir.write("big", std::string(kLimit + 1, 'x'));
  const std::string fits = dir.write("fits", std::string(kLimit, 'y'));
  const std::string plain = dir.write("plain", std::string("text"));

  struct Case {
    std::string path;
    ReadStatus status;
    const char* reason;  // "" when any
    bool missing;
    bool misplaced;
  };
  // A FIFO and a folder share not_regular; only the reason tells them apart. An absent name and a
  // path below a plain file both count as missing, which is not misplaced: nothing sits at that
  // path.
  const Case cases[] = {
      {fifo, ReadStatus::not_regular, "not a regular file", false, true},
      {device, ReadStatus::not_regular, "not a regular file", false, true},
      {folder, ReadStatus::not_regular, "is a folder", false, true},
      {big, ReadStatus::too_large, "larger than 16 bytes", false, true},
      {fits, ReadStatus::ok, "", false, false},
      {dir.file("absent"), ReadStatus::open_failed, "No such file or directory", true, false},
      {plain + "/below", ReadStatus::open_failed, "Not a directory", true, false},  // a path through a file
  };
  for (const Case& c : cases) {
    std::string text;
    ReadFailure failure;
    const bool read = gbavantro::platform::read_regular_text(c.path, kLimit, &text, &failure);
    EXPECT_EQ(read, c.status == ReadStatus::ok) << c.path;
    EXPECT_EQ(failure.status, c.status) << c.path;
    if (c.reason[0] != '\0') {
      EXPECT_EQ(failure.reason, c.reason) << c.path;
    }
    EXPECT_EQ(gbavantro::platform::is_missing(failure), c.missing) << c.path;
    EXPECT_EQ(gbavantro::platform::is_misplaced(failure), c.misplaced) << c.path;
    const bool opens = c.status == ReadStatus::ok || c.status == ReadStatus::too_large;  // opening sets no limit
    EXPECT_EQ(gbavantro::platform::regular_file_opens(c.path), opens) << c.path;
  }
}

// Two spellings of one file give one line, so the check for repeats cannot compare the path text
// alone; the absent file gives none.
TEST(RegularFile, AMisplacedFileIsNamedOnceWhateverItsSpelling) {
  TempDir dir;
  fs::create_directory(dir.file("keybinds.ini"));
  std::string text;
  ReadFailure folder;
  EXPECT_FALSE(gbavantro::platform::read_regular_text(dir.file("keybinds.ini"), kLimit, &text, &folder));
  ReadFailure missing;
  EXPECT_FALSE(gbavantro::platform::read_regular_text(dir.file("none.ini"), kLimit, &text, &missing));

  ::testing::internal::CaptureStderr();
  gbavantro::platform::report_misplaced("tag:", dir.file("keybinds.ini"), folder);
  gbavantro::platform::report_misplaced("tag:", dir.file("./keybinds.ini"), folder);
  gbavantro::platform::report_misplaced("tag:", dir.file("none.ini"), missing);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tag: " + dir.file("keybinds.ini") + " not read: is a folder\n");
}

TEST(TextLines, ChunksAsAFixedLineBufferTakesThem) {
  using Chunks = std::vector<std::string>;
  struct Case {
    std::string text;
    std::size_t max_chars;
    Chunks chunks;
  };
  // max_chars counts characters taken from the text, line end not included. With 4, ten letters
  // give 4 + 4 + 2, and "abcd\n" leaves no empty chunk behind. A NUL still uses up its place: from
  // "ab\0cd\n" the first chunk takes a, b, NUL and c but shows "ab", and the next starts at d. A
  // carriage return is kept.
  const Case cases[] = {
      {"", 4, {}},
      {"a\n", 4, {"a"}},
      {"a\nb", 4, {"a", "b"}},
      {"\n\n", 4, {"", ""}},
      {"abcdefghij\nk\n", 4, {"abcd", "efgh", "ij", "k"}},
      {"abcd\n", 4, {"abcd"}},
      {std::string("ab\0cd\nef", 8), 8, {"ab", "ef"}},  // a NUL ends its chunk's text
      {std::string("ab\0cd\n", 6), 4, {"ab", "d"}},
      {"a\r\n", 4, {"a\r"}},
  };
  for (const Case& c : cases) EXPECT_EQ(gbavantro::platform::line_chunks(c.text, c.max_chars), c.chunks) << c.text;
}

}  // namespace

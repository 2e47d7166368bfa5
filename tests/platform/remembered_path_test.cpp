// The remembered-path files and the echo of outside text, at the platform layer: what a message
// shows of a path or a line, what path a remembered-path file names, and when remembering a path
// writes the file at all (never when it already names it: same bytes, same modification time).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/printable_text.h"
#include "platform/remembered_path.h"
#include "support/temp_dir.h"

namespace gbavantro::platform {
namespace {

namespace fs = std::filesystem;
using gbavantro::testing::TempDir;
using namespace std::string_literals;

constexpr std::string_view kMark = "\xEF\xBB\xBF";
// What a hostile note or path would do to a terminal: retitle it, then clear it.
constexpr std::string_view kTerminalTricks = "\x1b]0;owned\x07\x1b[2J";

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A modification time well in the past, so a rewrite within the same second still shows.
const fs::file_time_type kOldTime = fs::file_time_type::clock::now() - std::chrono::hours(48);

TEST(PrintableText, ControlCharactersAndBrokenUtf8AreEscapedAndTheRestKept) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"roms/Velocaria (USA).gba", "roms/Velocaria (USA).gba"},
      {std::string(kTerminalTricks), "\\x1b]0;owned\\x07\\x1b[2J"},
      {"r.gba\0junk"s, "r.gba\\x00junk"},
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash", "back\\slash"},
      // é, € and a character of four bytes
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},
      {"csi\xC2\x9B" "2J", "csi\\xc2\\x9b2J"},      // C1 control written as UTF-8
      {"raw\x9B" "2J", "raw\\x9b2J"},               // C1 control as one byte
      {"cut\xE2\x82", "cut\\xe2\\x82"},             // a sequence cut short
      {"long\xC0\xAF", "long\\xc0\\xaf"},           // overlong '/'
      {"half\xED\xA0\x80", "half\\xed\\xa0\\x80"},  // a surrogate
      {"big\xF4\x90\x80\x80", "big\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(printable(c.text), c.shown);
  }
  EXPECT_EQ(printable_message("hash mismatch:\n  SHA-1 got \x1b[2J"), "hash mismatch:\n  SHA-1 got \\x1b[2J");
}

TEST(RememberedLine, TheMarkTheLineEndAndTheNotesAreNotPartOfThePath) {
  struct Case {
    std::string text, path;
    bool nul;
  } cases[] = {
      {"r.gba\n", "r.gba", false},
      {"r.gba", "r.gba", false},
      {"r.gba\r\n# my note\n", "r.gba", false},
      {std::string(kMark) + "r.gba\r\n\n", "r.gba", false},
      {"r.gba \r\r\n", "r.gba ", false},  // trailing blanks are part of a file name
      {"\n# a note and no path\n", "", false},
      {std::string(kMark), "", false},
      {"r.gba\0junk\n"s, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.text));
    const RememberedLine line = remembered_line(c.text);
    EXPECT_EQ(line.path, c.path);
    EXPECT_EQ(line.holds_nul, c.nul);
  }
  EXPECT_EQ(remembered_line("r.gba\0junk\r\n"s).line, "r.gba\0junk"s);
}

TEST(RememberedLine, ANewPathReplacesTheFirstLineOnly) {
  const std::string mark(kMark);
  struct Case {
    std::string before, after;
  } cases[] = {
      {"", "new.gba\n"},
      {"old.gba", "new.gba\n"},
      {"old.gba\n", "new.gba\n"},
      {"old.gba\r\n# my note\r\n\r\n", "new.gba\r\n# my note\r\n\r\n"},
      {mark + "old.gba\n\n# " + std::string(kTerminalTricks) + "\n",
       mark + "new.gba\n\n# " + std::string(kTerminalTricks) + "\n"},
      {"old\0junk\nnote"s, "new.gba\nnote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.before));
    EXPECT_EQ(with_remembered_path(c.before, "new.gba"), c.after);
  }
}

// A file that already names the path is not touched, however the user wrote it around the path
// or spelled the path; one that names another file gets the new path with its notes kept.
TEST(RememberPath, AFileThatNamesThePathKeepsItsBytesAndItsTime) {
  TempDir dir;
  const fs::path folder = fs::canonical(dir.path());
  const std::string game = dir.write("game.gba", "rom");
  fs::create_directories(folder / "sub");
  fs::create_symlink(game, folder / "link.gba");
  const std::string mark(kMark);
  const std::string tricks(kTerminalTricks);
  struct Case {
    const char* name;
    std::string held;
    std::string after;  // empty: unchanged
  } cases[] = {
      {"a note after the path", game + "\n# my note\n", ""},
      {"a blank line after the path", game + "\n\n", ""},
      {"a byte-order mark", mark + game + "\n", ""},
      {"CRLF and no final line end", game + "\r\n# note", ""},
      {"escape sequences in a note", game + "\n# " + tricks + "\n", ""},
      {"a relative spelling from the file's folder", "sub/../game.gba\n# note\n", ""},
      {"a link to the same file", (folder / "link.gba").string() + "\n", ""},
      {"another file", mark + "other.gba\r\n# my note\r\n", mark + game + "\r\n# my note\r\n"},
      {"a NUL in the line", game + "\0\n"s, game + "\n"},
      {"the path and blanks", game + " \n", game + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder / "rom.cfg";
    dir.write("rom.cfg", c.held);
    fs::last_write_time(file, kOldTime);
    std::string error;
    const RememberOutcome outcome = remember_path(file.string(), game, folder, &error);
    EXPECT_EQ(error, "");
    if (c.after.empty()) {
      EXPECT_EQ(outcome, RememberOutcome::unchanged);
      EXPECT_EQ(slurp(file), c.held);
      EXPECT_EQ(fs::last_write_time(file), kOldTime);
    } else {
      EXPECT_EQ(outcome, RememberOutcome::written);
      EXPECT_EQ(slurp(file), c.after);
    }
  }
  const fs::path fresh = folder / "bios.cfg";
  std::string error;
  EXPECT_EQ(remember_path(fresh.string(), game, folder, &error), RememberOutcome::written);
  EXPECT_EQ(slurp(fresh), game + "\n");
  fs::create_directories(folder / "folder.cfg");
  EXPECT_EQ(remember_path((folder / "folder.cfg").string(), game, folder, &error), RememberOutcome::failed);
  EXPECT_NE(error, "");
}

TEST(RememberPath, ANulInTheFileIsNamedOnceWithItsBytesEscaped) {
  TempDir dir;
  const std::string file = dir.write("rom.cfg", "r.gba\0\x1b[2Jjunk\n# note\n"s);
  ::testing::internal::CaptureStderr();
  const RememberedRead first = read_remembered_path("[tag]", file);
  const RememberedRead again = read_remembered_path("[tag]", file);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(first.status, TextRead::read);
  EXPECT_TRUE(first.line.holds_nul);
  EXPECT_EQ(first.line.path, "");
  EXPECT_EQ(again.line.path, "");
  EXPECT_EQ(err,
            "[tag] " + file + ": the remembered path \"r.gba\\x00\\x1b[2Jjunk\" holds a NUL byte; it is not used\n");
}

}  // namespace
}  // namespace gbavantro::platform

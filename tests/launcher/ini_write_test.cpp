// The INI key writer: golden before/after files for the ways a key finds its place, and the
// cases where the file must be created, or must be left exactly as it was.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "launcher/stores/launcher_ini_write.h"
#include "stores_fixture.h"

namespace {

using stores_test::read_text;
using stores_test::WorkFolder;

struct GoldenCase {
  const char* name;  // golden/ini_write/<name>.before and .after
  const char* section;
  const char* key;
  const char* value;
};

const GoldenCase kGoldenCases[] = {
    {"lower_case_header", "KeyMap", "Pause", "P"},     // [keymap] matches
    {"spaced_header", "KeyMap", "Pause", "P"},         // [ KeyMap ] does not: appended after a blank
    {"commented_key", "KeyMap", "Pause", "P"},         // "# Pause = P" becomes the active line
    {"blank_lines_kept", "KeyMap", "Pause", "P"},      // after the last non-blank, blanks stay
    {"header_last_line", "KeyMap", "Pause", "P"},      // header as the file's last line
    {"header_then_header", "KeyMap", "Pause", "P"},    // empty section followed by another header
    {"blank_section", "KeyMap", "Pause", "P"},         // only blank lines: right after the header
    {"crlf", "Video", "scale", "3"},                   // CRLF in, the same lines with LF out
    {"null_value", "KeyMap", "Pause", nullptr},        // "Pause = "
    {"first_match_only", "KeyMap", "Pause", "P"},      // later lines with the key stay
    {"key_prefix", "KeyMap", "Pause", "P"},            // "PauseMenu =" is another key
    {"repeated_header", "KeyMap", "Pause", "P"},       // a second [KeyMap] ends the first
    {"appended_after_blank", "KeyMap", "Pause", "P"},  // the last line is already blank
};

TEST(IniWrite, GoldenBeforeAndAfter) {
  WorkFolder work;
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.name);
    const std::string base = std::string("ini_write/") + c.name;
    const std::string path = work.write("config.ini", stores_test::golden_text(base + ".before"));
    launcher_ini_kv_write(path.c_str(), c.section, c.key, c.value);
    stores_test::expect_golden(base + ".after", read_text(path));
    EXPECT_FALSE(stores_test::exists(path + ".tmp"));
  }
}

TEST(IniWrite, MissingOrEmptyFileGetsTwoLines) {
  WorkFolder work;
  launcher_ini_kv_write(work.file("config.ini").c_str(), "KeyMap", "Pause", "P");
  EXPECT_EQ(read_text(work.file("config.ini")), "[KeyMap]\nPause = P\n");
  const std::string empty = work.write("empty.ini", "");
  launcher_ini_kv_write(empty.c_str(), "Solar", "level", nullptr);
  EXPECT_EQ(read_text(empty), "[Solar]\nlevel = \n");
}

TEST(IniWrite, FileThatCannotBeReadIsLeftAsItWas) {
  WorkFolder work;
  // A folder at the path.
  std::filesystem::create_directory(work.file("config.ini"));
  launcher_ini_kv_write(work.file("config.ini").c_str(), "KeyMap", "Pause", "P");
  EXPECT_TRUE(std::filesystem::is_directory(work.file("config.ini")));
  // A FIFO: opening it would block, and it is no file of ours.
  ASSERT_EQ(::mkfifo(work.file("fifo.ini").c_str(), 0600), 0);
  launcher_ini_kv_write(work.file("fifo.ini").c_str(), "KeyMap", "Pause", "P");
  EXPECT_TRUE(std::filesystem::is_fifo(work.file("fifo.ini")));
  // Larger than any configuration file: not read, so not replaced by two lines.
  const std::string big = std::string(1u << 20, 'x') + "\n[KeyMap]\n";
  const std::string path = work.write("big.ini", big);
  launcher_ini_kv_write(path.c_str(), "KeyMap", "Pause", "P");
  EXPECT_EQ(read_text(path), big);
  // A path below a plain file.
  const std::string plain = work.write("plain", "text\n");
  launcher_ini_kv_write((plain + "/config.ini").c_str(), "KeyMap", "Pause", "P");
  EXPECT_EQ(read_text(plain), "text\n");
}

TEST(IniWrite, LineBreaksInTextNeverAddLines) {
  WorkFolder work;
  const std::string path = work.write("config.ini", "[Controller.abc]\nname = old\n");
  launcher_ini_kv_write(path.c_str(), "Controller.abc", "name", "Pad\n[KeyMap]\rQuit = X\x01");
  launcher_ini_kv_write(path.c_str(), "Key\nMap", "a\nb", "c");
  EXPECT_EQ(read_text(path), "[Controller.abc]\nname = Pad [KeyMap] Quit = X \n\n[Key Map]\na b = c\n");
}

TEST(IniWrite, NullOrEmptyPathWritesNothing) {
  WorkFolder work;
  launcher_ini_kv_write(nullptr, "KeyMap", "Pause", "P");
  launcher_ini_kv_write("", "KeyMap", "Pause", "P");
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
}

}  // namespace

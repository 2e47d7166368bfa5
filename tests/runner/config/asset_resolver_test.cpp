// Locating and verifying the BIOS and ROM: requested path, remembered path, then the dialog
// loop, driven through the stand-in zenity.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gba/digest/sha1.h"
#include "platform/exe_path.h"
#include "runner/config/asset_resolver.h"
#include "runner/support/stand_in_zenity.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBiosSize = 16384;

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

std::string sha1_of(const std::vector<std::uint8_t>& bytes) { return gba::sha1(bytes.data(), bytes.size()).hex(); }

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AssetResolver : public ::testing::Test {
 protected:
  AssetResolver() : zenity(dir.path()) {
    args.bios_sha1 = sha1_of(good_bios);
    program = dir.file("VelocariaVantro");  // the remembered-path files live beside it
  }
  // Cases that run from the test's folder leave it before it is removed, so the next case
  // starts where the process started.
  ~AssetResolver() override { fs::current_path(start_folder); }

  const fs::path start_folder = fs::current_path();

  AssetResult resolve_bios(const std::string& requested) {
    const AssetSpec spec = bios_asset_spec(args);
    return resolve_asset(requested, spec, program, dialogs);
  }

  testing::TempDir dir;
  testing::StandInZenity zenity;
  testing::RecordingDialogs dialogs;
  Args args;
  std::string program;
  const std::vector<std::uint8_t> good_bios = pattern(kBiosSize, 1);
};

// A path the user named is used or refused; the remembered one is only for runs that name none.
TEST_F(AssetResolver, UnusableRequestedFileIsAnErrorNotAFallback) {
  const std::string good = dir.write("good.bin", good_bios);
  dir.write("bios.cfg", good + "\n");
  const std::string shorter = dir.write("short.bin", pattern(kBiosSize - 1, 1));
  fs::create_directories(dir.path() / "folder.bin");
  struct Case {
    std::string requested;
    std::string error;
  } cases[] = {
      {shorter, "GBA BIOS: GBA BIOS size mismatch: got 16383 bytes, expected 16384 bytes."},
      {dir.file("missing.bin"), "GBA BIOS: open failed: " + dir.file("missing.bin") + ": No such file or directory"},
      {dir.file("folder.bin"), "GBA BIOS: open failed: " + dir.file("folder.bin") + ": is a folder"},
  };
  for (const Case& c : cases) {
    const AssetResult r = resolve_bios(c.requested);
    EXPECT_FALSE(r.ok) << c.requested;
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.path, c.requested);
  }
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(zenity.calls(), 0);
  EXPECT_EQ(read_text(dir.file("bios.cfg")), good + "\n");

  const AssetResult remembered = resolve_bios("");
  ASSERT_TRUE(remembered.ok) << remembered.error;
  EXPECT_EQ(remembered.path, good);
}

TEST_F(AssetResolver, AcceptedRequestedPathIsRememberedAsGiven) {
  fs::create_directories(dir.path() / "bios");
  dir.write("bios/ok.bin", good_bios);
  fs::current_path(dir.path());

  const AssetResult r = resolve_bios("bios/./ok.bin");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.path, "bios/./ok.bin");
  EXPECT_FALSE(fs::exists(dir.file("bios.cfg")));  // not before the caller's own checks
  remember_asset(bios_asset_spec(args), program, r.path);
  EXPECT_EQ(read_text(dir.file("bios.cfg")), "bios/./ok.bin\n");
  // The same path again leaves the file alone.
  const auto written = fs::last_write_time(dir.file("bios.cfg"));
  fs::last_write_time(dir.file("bios.cfg"), written - std::chrono::hours(1));
  remember_asset(bios_asset_spec(args), program, r.path);
  EXPECT_EQ(fs::last_write_time(dir.file("bios.cfg")), written - std::chrono::hours(1));
  EXPECT_FALSE(fs::exists(dir.file("bios.cfg.tmp")));
}

TEST_F(AssetResolver, RememberedLineEndings) {
  const std::string good = dir.write("good.bin", good_bios);
  dir.write("bios.cfg", good + "\r\n");
  EXPECT_TRUE(resolve_bios("").ok);

  // Trailing blanks belong to the path: "good.bin " does not exist, so the dialog opens.
  dir.write("bios.cfg", good + "  \n");
  const AssetResult r = resolve_bios("");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(zenity.calls(), 1);
}

// Puts the working folder back when the case ends.
class ScopedFolder {
 public:
  explicit ScopedFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedFolder() { fs::current_path(previous_); }
  ScopedFolder(const ScopedFolder&) = delete;
  ScopedFolder& operator=(const ScopedFolder&) = delete;

 private:
  fs::path previous_;
};

// A relative remembered path names a file from the folder a run starts in; run from elsewhere it
// does not resolve, and the message says what was remembered, in which file, and where it was
// looked for, instead of "none remembered".
TEST_F(AssetResolver, ARememberedPathThatDoesNotServeIsNamedWithWhereItWasLookedFor) {
  const testing::ScopedEnv no_display("DISPLAY", nullptr);
  const testing::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  fs::create_directories(dir.path() / "games/sub");
  fs::create_directories(dir.path() / "other");
  dir.write("games/sub/bios.bin", good_bios);
  const std::string shorter = dir.write("short.bin", pattern(kBiosSize - 1, 1));
  const std::string cfg = dir.file("bios.cfg");
  const std::string tail = "; name one with --bios (or in game.toml) and no desktop is there to ask.";
  struct Case {
    const char* folder;  // the run's working folder, inside the test's folder
    std::string remembered;
    std::string error;  // empty: the remembered file is used
  } cases[] = {
      {"games", "sub/bios.bin", ""},
      {"other", "sub/bios.bin",
       "GBA BIOS: no file given and the remembered path \"sub/bios.bin\" (from " + cfg +
           ") is not there: looked for " + dir.file("other/sub/bios.bin") + tail},
      {"other", shorter,
       "GBA BIOS: no file given and the remembered path \"" + shorter + "\" (from " + cfg +
           ") was refused: GBA BIOS size mismatch: got 16383 bytes, expected 16384 bytes" + tail},
      {"other", "", "GBA BIOS: no file given and none remembered" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + std::string(" ") + c.remembered);
    dir.write("bios.cfg", c.remembered + "\n");
    const ScopedFolder in(dir.path() / c.folder);
    const AssetResult r = resolve_bios("");
    EXPECT_EQ(r.ok, c.error.empty());
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_EQ(zenity.calls(), 0);
}

// The remembered-path file is written only when the path changes: the same path with other
// line ends (another tool's "\r\n", none at all) or with notes after it is left byte for byte
// as it is; a new path replaces the first line alone.
TEST_F(AssetResolver, TheSamePathWithOtherLineEndsIsNotRewritten) {
  const std::string path = "sub/ok.bin";
  struct Case {
    std::string held;
    std::string after;
  } cases[] = {
      {path + "\n", path + "\n"},
      {path + "\r\n", path + "\r\n"},
      {path, path},
      {path + " \n", path + "\n"},      // a trailing blank belongs to another path
      {"sub/other.bin\r\n", path + "\r\n"},  // a new path keeps the file's line ends
      {path + "\nsecond\n", path + "\nsecond\n"},  // the lines after the path are the user's notes
      {"sub/other.bin\n# note\n", path + "\n# note\n"},
  };
  const std::string cfg = dir.file("bios.cfg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    dir.write("bios.cfg", c.held);
    const auto old_time = fs::last_write_time(cfg) - std::chrono::hours(1);
    fs::last_write_time(cfg, old_time);
    remember_asset(bios_asset_spec(args), program, path);
    EXPECT_EQ(read_text(cfg), c.after);
    EXPECT_EQ(fs::last_write_time(cfg) == old_time, c.after == c.held);
  }
}

TEST_F(AssetResolver, EmptyRememberedLineGoesStraightToTheDialog) {
  const std::string good = dir.write("good.bin", good_bios);
  dir.write("bios.cfg", "\n" + good + "\n");
  zenity.answer({good});
  const AssetResult r = resolve_bios("");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(zenity.calls(), 1);
  EXPECT_EQ(r.path, good);
  EXPECT_NE(zenity.arguments_log().find("--title=Select your GBA BIOS dump (gba_bios.bin)\n"), std::string::npos);
}

TEST_F(AssetResolver, DialogRejectsThenCancels) {
  const std::string shorter = dir.write("short.bin", pattern(kBiosSize - 1, 1));
  zenity.answer({shorter});  // then the list is used up: cancel
  const AssetResult r = resolve_bios("");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "GBA BIOS: no file selected (dialog cancelled).");
  EXPECT_TRUE(r.path.empty());
  EXPECT_EQ(zenity.calls(), 2);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].caption, "GBA BIOS");
  EXPECT_EQ(dialogs.messages[0].text,
            "GBA BIOS size mismatch: got 16383 bytes, expected 16384 bytes.\n\nPlease pick a different file.");
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::error);
  EXPECT_FALSE(fs::exists(dir.file("bios.cfg")));
}

TEST_F(AssetResolver, OtherDigestFromTheDialogIsAcceptedWithOneWarning) {
  const std::vector<std::uint8_t> other = pattern(kBiosSize, 2);
  const std::string path = dir.write("other.bin", other);
  zenity.answer({path});
  const AssetResult r = resolve_bios("");
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::warning);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", r.crc32);
  EXPECT_EQ(dialogs.messages[0].text, "GBA BIOS hash mismatch:\n  SHA-1 got " + sha1_of(other) +
                                          "\n        expected " + args.bios_sha1 + "\n  CRC32 got " + crc +
                                          "\n\nThis is not the recompiled-against image. Behavior is undefined; "
                                          "proceeding anyway.");
  EXPECT_EQ(r.warning, dialogs.messages[0].text);
  EXPECT_EQ(r.path, path);
}

TEST_F(AssetResolver, RequestedMismatchWarnsOnlyInTheResult) {
  const std::string path = dir.write("other.bin", pattern(kBiosSize, 3));
  const AssetResult r = resolve_bios(path);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.warning.empty());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AssetResolver, EmptyProgramPathUsesTheCurrentFolder) {
  const std::string good = dir.write("good.bin", good_bios);
  dir.write("bios.cfg", good + "\n");
  fs::current_path(dir.path());
  const AssetSpec spec = bios_asset_spec(args);
  EXPECT_TRUE(resolve_asset("", spec, "", dialogs).ok);
}

// A launcher run moves into the executable's folder before the game starts, so a program path
// relative to the folder it was started in no longer names the program from there.
TEST_F(AssetResolver, ARelativeProgramPathRemembersBesideTheRunningExecutable) {
  const std::string good = dir.write("good.bin", good_bios);
  fs::current_path(dir.path());
  AssetSpec spec = bios_asset_spec(args);
  spec.cache_file = "asset_resolver_test_bios.cfg";
  const fs::path beside = platform::executable_dir() / spec.cache_file;
  remember_asset(spec, "build/VelocariaVantro", good);
  EXPECT_EQ(read_text(beside), good + "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "build")) << "nothing is made below the working folder";
  EXPECT_TRUE(resolve_asset("", spec, "build/VelocariaVantro", dialogs).ok);
  fs::remove(beside);
}

TEST_F(AssetResolver, NoDisplayCancelsAtOnce) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  zenity.answer({dir.write("good.bin", good_bios)});
  const AssetResult r = resolve_bios("");
  EXPECT_EQ(r.error,
            "GBA BIOS: no file given and none remembered; name one with --bios (or in game.toml) and no desktop is "
            "there to ask.");
  EXPECT_EQ(zenity.calls(), 0);
}

TEST(AssetValidation, TextsOfRejectedFiles) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> bios = pattern(kBiosSize, 4);
  AssetSpec spec;
  spec.display_name = "GBA BIOS";
  spec.expected_size = kBiosSize;
  spec.strict = true;
  const std::string upper = [&] {
    std::string s = sha1_of(bios);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }();
  const std::string path = dir.write("bios.bin", bios);

  spec.expected_sha1 = upper.c_str();
  EXPECT_TRUE(validate_asset_path(path, spec).ok);  // case does not matter

  const std::string longer = sha1_of(bios) + "0";
  spec.expected_sha1 = longer.c_str();
  AssetResult r = validate_asset_path(path, spec);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind("GBA BIOS hash mismatch:\n", 0), 0u);
  EXPECT_TRUE(r.warning.empty());

  spec.expected_sha1 = nullptr;
  spec.expected_crc32 = 0x12345678;
  r = validate_asset_path(path, spec);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("\n        expected 12345678"), std::string::npos);

  EXPECT_EQ(validate_asset_path("", spec).error, "GBA BIOS: no file selected.");
  r = validate_asset_path(dir.path().string(), spec);
  EXPECT_EQ(r.error, "GBA BIOS: file is missing or is not a regular file.");
  EXPECT_EQ(r.path, dir.path().string());
  const std::string fifo = dir.file("fifo.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // refused without waiting for a writer
  EXPECT_EQ(validate_asset_path(fifo, spec).error, "GBA BIOS: file is missing or is not a regular file.");

  const std::string empty = dir.write("empty.bin", std::string());
  EXPECT_EQ(validate_asset_path(empty, spec).error, "read failed: " + empty + ": empty");

  const std::string shorter = dir.write("short.bin", pattern(kBiosSize - 1, 4));
  r = validate_asset_path(shorter, spec);
  EXPECT_EQ(r.error, "GBA BIOS size mismatch: got 16383 bytes, expected 16384 bytes.");
  EXPECT_TRUE(r.sha1.empty());
  EXPECT_EQ(r.crc32, 0u);
}

// A ROM larger than any cartridge is refused before a byte of it is read.
TEST(AssetValidation, OversizedRomIsNotRead) {
  testing::TempDir dir;
  const std::string path = dir.file("huge.gba");
  { std::ofstream(path).put('x'); }
  fs::resize_file(path, (64u << 20) + 1);  // sparse: costs no disk
  Args args;
  args.short_name = "Velocaria (USA)";
  const AssetResult r = validate_asset_path(path, rom_asset_spec(args));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "file too large: " + path);
  EXPECT_TRUE(r.bytes.empty());
}

TEST(AssetValidation, GameSpecs) {
  Args args;
  args.bios_crc32 = 0xABCD;
  args.rom_sha1 = "aa";
  AssetSpec bios = bios_asset_spec(args);
  EXPECT_STREQ(bios.cache_file, "bios.cfg");
  EXPECT_EQ(bios.expected_size, kBiosSize);
  EXPECT_EQ(bios.expected_crc32, 0xABCDu);
  EXPECT_FALSE(bios.strict);
  EXPECT_TRUE(bios.remember);
  const std::vector<DialogFilterEntry> filters = parse_dialog_filter(bios.dialog_filter);
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].description, "GBA BIOS (*.bin;*.BIN)");
  EXPECT_EQ(filters[0].patterns, "*.bin;*.BIN");
  EXPECT_EQ(filters[1].description, "All Files (*.*)");

  AssetSpec rom = rom_asset_spec(args);
  EXPECT_STREQ(rom.display_name, "game ROM");
  EXPECT_STREQ(rom.expected_sha1, "aa");
  EXPECT_STREQ(rom.cache_file, "rom.cfg");
  EXPECT_EQ(rom.expected_size, 0u);
  EXPECT_EQ(parse_dialog_filter(nullptr).front().patterns, "*.*");
}

}  // namespace
}  // namespace gbavantro

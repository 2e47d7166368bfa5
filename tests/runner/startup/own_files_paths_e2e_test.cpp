// The game's own files from outside, end to end through the real executable: remembered-path
// files keep what the user wrote (notes, a byte-order mark, CRLF, other spellings of the path:
// same bytes and time after a run), a NUL in a path of game.toml or of a remembered-path file is
// refused with a line saying so, every refusal carries the system's reason with the path's
// control characters escaped, and the debug server's savestate_save says why it wrote nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "debug/support/tcp_test_client.h"
#include "runner/e2e/support/run_program.h"
#include "runner/startup/fixtures.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::string_view kMark = "\xEF\xBB\xBF";
// What a hostile line would do to a terminal: retitle it, then clear it; and the same escaped.
constexpr std::string_view kTerminalTricks = "\x1b]0;owned\x07\x1b[2J";
constexpr std::string_view kTricksShown = "\\x1b]0;owned\\x07\\x1b[2J";
constexpr const char* kListening = "native: tcp_debug_server listening on 127.0.0.1:";
constexpr auto kListenLimit = std::chrono::seconds(20);
constexpr auto kReplyLimit = std::chrono::seconds(60);

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }
void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
const fs::file_time_type kOldTime = fs::file_time_type::clock::now() - std::chrono::hours(48);

// One folder per case: the executable's private copy beside its remembered-path files.
struct GameFolder {
  TempDir dir;
  fs::path exe = copy_game_executable(dir.path());
  std::string save = dir.file("game.sav");
  ProgramResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) const {
    return run_program(ProgramRun{exe, std::move(args), dir.path(), std::move(env), {}});
  }
  std::vector<std::string> headless(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args{"--save", save, "--no-window", "--frames", "5"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // Writes a remembered-path file with a modification time well in the past.
  void remember(const char* name, const std::string& text) const {
    write_text(dir.file(name), text);
    fs::last_write_time(dir.file(name), kOldTime);
  }
  void expect_untouched(const char* name, const std::string& text) const {
    EXPECT_EQ(file_text(dir.file(name)), text) << name;
    EXPECT_EQ(fs::last_write_time(dir.file(name)), kOldTime) << name;
  }
};

// A run that finds its images through remembered-path files written by hand leaves them as they
// are: same bytes, same time. So does a run that names the same images under another spelling.
TEST(RememberedFiles, ARunLeavesWhatTheUserWroteAsItIs) {
  const std::string mark(kMark);
  const std::string tricks(kTerminalTricks);
  const std::string cart_dir = fs::path(kDemoRom).parent_path().string();
  struct Case {
    const char* name;
    std::string rom_cfg, bios_cfg;
    std::vector<std::string> named;
  } cases[] = {
      {"notes after the paths", kDemoRom + "\n# my note\n", kVantroBios + "\n\n", {}},
      {"byte-order marks and CRLF", mark + kDemoRom + "\r\n# note\r\n", mark + kVantroBios + "\r\n", {}},
      {"escape sequences in the notes", kDemoRom + "\n# " + tricks + "\n", kVantroBios + "\n" + tricks, {}},
      {"the images named under other spellings", cart_dir + "/./demo.gba\n# note\n", kVantroBios + "\n",
       {"--rom", cart_dir + "/../" + fs::path(cart_dir).filename().string() + "/demo.gba", "--bios", kVantroBios}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder f;
    f.remember("rom.cfg", c.rom_cfg);
    f.remember("bios.cfg", c.bios_cfg);
    const ProgramResult r = f.run(f.headless(c.named));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has(r.out, " ppu_frames=5 ")) << r.out;
    f.expect_untouched("rom.cfg", c.rom_cfg);
    f.expect_untouched("bios.cfg", c.bios_cfg);
  }
}

// A remembered path that does not serve is named in the refusal with its control characters
// escaped; the byte-order mark before the BIOS path that does serve is not part of that path.
TEST(RememberedFiles, ARefusalShowsTheFilesBytesEscaped) {
  GameFolder f;
  const std::string rom_cfg = std::string(kTerminalTricks) + "gone.gba\n# note\n";
  const std::string bios_cfg = std::string(kMark) + kVantroBios + "\r\n# note\r\n";
  f.remember("rom.cfg", rom_cfg);
  f.remember("bios.cfg", bios_cfg);
  const ProgramResult r = f.run(f.headless());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(has(r.err, "ROM resolution failed: ")) << r.err;
  EXPECT_TRUE(has(r.err, "the remembered path \"" + std::string(kTricksShown) + "gone.gba\"")) << r.err;
  EXPECT_FALSE(has(r.err, "\x1b")) << "no escape character reaches the terminal";
  EXPECT_FALSE(has(r.err, "BIOS resolution failed")) << r.err;
  f.expect_untouched("rom.cfg", rom_cfg);
  f.expect_untouched("bios.cfg", bios_cfg);
}

// The part before a NUL names another file than the one written: never run, never remembered.
TEST(NulInPaths, APathHoldingANulIsRefusedAndNothingIsRemembered) {
  struct Case {
    const char* name;
    std::string game_toml, rom_cfg;
    std::string err;  // a part of stderr
  } cases[] = {
      {"a NUL in [rom].path", "[rom]\npath = \"demo.gba\0junk\"\n"s, "",
       "[rom].path in {dir}/game.toml holds a NUL byte: \"demo.gba\\x00junk\""},
      {"a NUL in [bios].path", "[bios]\npath = \"vantro_bios.bin\0\"\n"s, "",
       "[bios].path in {dir}/game.toml holds a NUL byte: \"vantro_bios.bin\\x00\""},
      // The reader takes escapes literally: these name a file with a backslash in its name.
      {"a \\0 escape in [rom].path", "[rom]\npath = \"demo.gba\\0junk\"\n", "",
       "{dir}/demo.gba\\0junk: No such file or directory"},
      {"a \\u0000 escape in [rom].path", "[rom]\npath = \"demo.gba\\u0000junk\"\n", "",
       "{dir}/demo.gba\\u0000junk: No such file or directory"},
      {"a NUL in rom.cfg", "", "demo.gba\0junk\n# note\n"s,
       "the remembered path \"demo.gba\\x00junk\" (from {dir}/rom.cfg) was refused: it holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder f;
    const std::string dir = fs::canonical(f.dir.path()).string();
    fs::copy_file(kDemoRom, f.dir.file("demo.gba"));
    fs::copy_file(kVantroBios, f.dir.file("vantro_bios.bin"));
    if (!c.game_toml.empty()) write_text(f.dir.file("game.toml"), c.game_toml);
    if (!c.rom_cfg.empty()) f.remember("rom.cfg", c.rom_cfg);
    std::vector<std::string> args = f.headless();
    if (!has(c.game_toml, "[bios]")) args.insert(args.end(), {"--bios", kVantroBios});
    const ProgramResult r = f.run(args);
    std::string expected = c.err;
    expected.replace(expected.find("{dir}"), 5, dir);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has(r.err, expected)) << r.err;
    EXPECT_FALSE(has(r.err, "\0"s)) << "the line goes on past the NUL";
    if (c.rom_cfg.empty()) {
      EXPECT_FALSE(fs::exists(f.dir.file("rom.cfg")));
    } else {
      f.expect_untouched("rom.cfg", c.rom_cfg);
    }
    EXPECT_FALSE(fs::exists(f.dir.file("bios.cfg")));
  }
}

// Every refusal of a named image says why, in the system's words, after the path as escaped.
TEST(RefusalReasons, EachRefusedImageSaysWhy) {
  struct Case {
    const char* file;   // made in the folder by make
    const char* shown;  // the file's name as the refusal shows it
    void (*make)(const std::string& path);
    bool is_bios;
    const char* reason;
  } cases[] = {
      {"roms", "roms", [](const std::string& p) { fs::create_directories(p); }, false, "is a folder"},
      {"rom.fifo", "rom.fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, false, "not a regular file"},
      {"typo\x1b[2J.gba", "typo\\x1b[2J.gba", [](const std::string&) {}, false, "No such file or directory"},
      {"empty.gba", "empty.gba", [](const std::string& p) { write_text(p, ""); }, false, "empty"},
      {"empty.bin", "empty.bin", [](const std::string& p) { write_text(p, ""); }, true, "empty"},
      {"bios", "bios", [](const std::string& p) { fs::create_directories(p); }, true, "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    GameFolder f;
    const std::string path = f.dir.file(c.file);
    c.make(path);
    const ProgramResult r = f.run(c.is_bios ? f.headless({"--rom", kDemoRom, "--bios", path})
                                            : f.headless({"--rom", path, "--bios", kVantroBios}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has(r.err, c.is_bios ? "BIOS resolution failed: " : "ROM resolution failed: ")) << r.err;
    EXPECT_TRUE(has(r.err, f.dir.file(c.shown) + ": " + c.reason + "\n")) << r.err;
    EXPECT_FALSE(has(r.err, "\x1b")) << "no escape character reaches the terminal";
  }
}

// The launcher's road checks the remembered images itself and says why it refused one too.
TEST(RefusalReasons, TheLauncherRoadSaysWhyTooWithoutAWindow) {
  GameFolder f;
  const std::string empty = f.dir.file("empty.gba");
  write_text(empty, "");
  f.remember("rom.cfg", empty + "\n# note\n");
  f.remember("bios.cfg", kVantroBios + "\n");
  const ProgramResult r = f.run({}, {{"GBAVANTRO_NO_LAUNCHER", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  // Where to name the file depends on whether a launcher could open here; the reason follows it.
  EXPECT_TRUE(has(r.err, "[velocaria] Expected the 16 MiB USA BQVE ROM; ")) << r.err;
  EXPECT_TRUE(has(r.err, "pass --rom. " + empty + ": empty\n")) << r.err;
  f.expect_untouched("rom.cfg", empty + "\n# note\n");
}

// savestate_save answers with the path and the reason it wrote nothing.
TEST(RefusalReasons, SavestateSaveSaysWhyOverTheDebugServer) {
  GameFolder f;
  const std::string folder = f.dir.file("states");
  fs::create_directories(folder);
  const std::string fifo = f.dir.file("state.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string nowhere = f.dir.file("no/such/slot.state");
  const std::pair<std::string, std::string> cases[] = {
      {folder, "snapshot: write failed: " + folder + ": is a folder"},
      {fifo, "snapshot: write failed: " + fifo + ": is a FIFO; states are written only to files"},
      {nowhere, "snapshot: cannot open for write: " + nowhere + ": No such file or directory"},
  };
  const int port = free_loopback_port();
  ASSERT_NE(port, 0);
  std::vector<std::string> replies;
  const ProgramResult r = run_program(ProgramRun{
      f.exe,
      {"--rom", kDemoRom, "--bios", kVantroBios, "--save", f.save, "--tcp", std::to_string(port)},
      f.dir.path(),
      {},
      [&](pid_t pid, const fs::path& out) {
        const auto deadline = std::chrono::steady_clock::now() + kListenLimit;
        while (!has(file_text(out), kListening + std::to_string(port)) && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        TestClient client(port);
        for (const auto& [path, reason] : cases) {
          if (!client.connected()) break;
          client.send("{\"cmd\":\"savestate_save\",\"path\":\"" + path + "\"}\n");
          replies.push_back(client.read_line(kReplyLimit).value_or(""));
        }
        if (client.connected()) client.request("{\"cmd\":\"quit\"}");
        if (replies.size() != std::size(cases)) ::kill(pid, SIGKILL);  // never hang the suite
      }});
  ASSERT_EQ(replies.size(), std::size(cases)) << r.err;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    EXPECT_TRUE(has(replies[i], "\"ok\":false")) << replies[i];
    EXPECT_TRUE(has(replies[i], "\"error\":\"" + cases[i].second + "\"")) << replies[i];
  }
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace gbavantro::testing

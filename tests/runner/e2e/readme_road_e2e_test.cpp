// What the game tells a newcomer and what the README says agree, on the real executable: a ROM
// the build was not translated from ends with the mismatch and a line naming the two ways
// forward and README sections that exist, and the first way runs it; a "--tcp" run ends, after
// "quit" and on SIGINT, as the README's sentence about it says.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gba/digest/sha1.h"
#include "runner/e2e/support/run_program.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;

const std::string kDemoRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kOtherRom = std::string(GBAVANTRO_CART_DIR) + "/hello.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
const std::string kReadme = std::string(GBAVANTRO_SOURCE_DIR) + "/README.md";
constexpr const char* kListening = "native: tcp_debug_server listening on 127.0.0.1:";
// Hang guards, far beyond what a run needs.
constexpr auto kListenLimit = std::chrono::seconds(20);
constexpr auto kReplyLimit = std::chrono::seconds(20);
// Fewer frames than the battery's periodic write waits for: a save file on disk afterwards is the
// final flush's.
constexpr int kFrames = 30;
constexpr std::size_t kDemoSaveBytes = 32768;

// What the README says of a "--tcp" run's end; the test holds the run to it.
constexpr const char* kDebugServerEnd =
    "A debug-server run is quiet: it starts as a `--quiet` run does (no `rom_loaded` line), and its end, after "
    "`\"quit\"` or on SIGINT, SIGTERM or SIGHUP, flushes the battery save without a `save_flushed` line and prints no "
    "final status lines (`final_pc`, ...), only the self-heal report (`self_heal_coverage=...`).";

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string sha1_of(const std::string& path) {
  const std::string bytes = file_text(path);
  return gba::sha1(bytes.data(), bytes.size()).hex();
}

// The README with every run of blanks and line ends as one blank, so a sentence reads the same
// however its lines were broken.
std::string readme_as_one_line() {
  std::istringstream words(file_text(kReadme));
  std::string text;
  for (std::string word; words >> word;) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

TEST(WrongRom, TheMismatchLinesLeadToTheReadmesRoadsAndTheFirstRuns) {
  TempDir dir;
  const fs::path exe = copy_game_executable(dir.path());
  const std::string got = sha1_of(kOtherRom);
  const std::vector<std::string> args = {"--rom", kOtherRom, "--bios", kBios, "--save", dir.file("s.sav"),
                                         "--no-window", "--frames", "1"};
  ProgramResult r = run_program(ProgramRun{exe, args, dir.path(), {}, {}});
  ASSERT_EQ(r.exit_code, 1) << r.err;
  const std::vector<std::string> err = lines_of(r.err);
  ASSERT_EQ(err.size(), 2u) << r.err;
  EXPECT_EQ(err[0], "[gbavantro:runtime] ROM SHA-1 mismatch: got " + got + " expected " + sha1_of(kDemoRom));
  EXPECT_EQ(err[1], "[gbavantro:runtime] two ways forward: accept this ROM with --rom-sha1 " + got +
                        " (an image other than the translated one runs fully interpreted; README, \"Running the "
                        "game\"), or translate it in a build tree of its own (README, \"Your own game and BIOS\")");

  // Every section the line names is a heading of the README.
  const std::string readme = file_text(kReadme);
  const std::regex section(R"re(README, "([^"]+)")re");
  int named = 0;
  for (std::sregex_iterator it(err[1].begin(), err[1].end(), section), end; it != end; ++it, ++named) {
    EXPECT_NE(readme.find("\n## " + (*it)[1].str() + "\n"), std::string::npos) << (*it)[1].str();
  }
  EXPECT_EQ(named, 2);

  // The first way, as the line spells it.
  std::vector<std::string> accepted = args;
  accepted.insert(accepted.end(), {"--rom-sha1", got});
  r = run_program(ProgramRun{exe, accepted, dir.path(), {}, {}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE((r.out + r.err).find("cpu_backend=interpreter"), std::string::npos) << r.out << r.err;
}

// A file that is no ROM at all is told so on every road, with the header's reason alone: no
// digest to accept (accepting it would only reach the same reason), no launcher to open.
TEST(NotARom, EveryRoadGivesTheHeadersReasonAlone) {
  TempDir dir;
  const fs::path exe = copy_game_executable(dir.path());
  std::string words;
  for (int line = 0; line < 12; ++line) words += "these are words, not a cartridge\n";
  const std::string text = dir.write("notrom.gba", words);
  const std::string text_sha1 = sha1_of(text);
  constexpr const char* kReason = "invalid ROM header: entry word is not an ARM B/BL\n";
  struct Case {
    const char* road;
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<std::string> direct = {"--rom", text, "--bios", kBios, "--save", dir.file("s.sav"),
                                           "--no-window", "--frames", "1"};
  std::vector<std::string> accepted = direct;
  accepted.insert(accepted.end(), {"--rom-sha1", text_sha1});
  const Case cases[] = {
      {"direct run", direct, std::string("[gbavantro:runtime] ") + kReason},
      {"its digest accepted", accepted, std::string("[gbavantro:runtime] ") + kReason},
      {"launcher road", {"--launcher", "--rom", text, "--bios", kBios}, std::string("[velocaria] ") + kReason},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    const ProgramResult r = run_program(ProgramRun{exe, c.args, dir.path(), {}, {}});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
}

// A line client of the debug server: enough for a few requests.
class LineClient {
 public:
  explicit LineClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{std::chrono::duration_cast<std::chrono::seconds>(kReplyLimit).count(), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~LineClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  // Sends one request line and returns its reply line, or none.
  std::optional<std::string> ask(const std::string& request) {
    if (!connected_) return std::nullopt;
    const std::string line = request + "\n";
    if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return std::nullopt;
    std::string reply;
    char c = 0;
    while (::recv(fd_, &c, 1, 0) == 1) {
      if (c == '\n') return reply;
      reply += c;
    }
    return std::nullopt;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

enum class EndBy { kQuit, kSigint };

struct EndCase {
  const char* name;
  EndBy end;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class DebugServerEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DebugServerEnd, IsWhatTheReadmeSays) {
  ASSERT_NE(readme_as_one_line().find(kDebugServerEnd), std::string::npos)
      << "README.md no longer says: " << kDebugServerEnd;

  TempDir dir;
  const fs::path exe = copy_game_executable(dir.path());
  const int port = free_loopback_port();
  ASSERT_NE(port, 0);
  const std::string save = dir.file("s.sav");
  std::vector<std::string> replies;
  const ProgramResult r = run_program(ProgramRun{
      exe,
      {"--rom", kDemoRom, "--bios", kBios, "--save", save, "--tcp", std::to_string(port)},
      dir.path(),
      {},
      [&](pid_t pid, const fs::path& out) {
        const auto deadline = std::chrono::steady_clock::now() + kListenLimit;
        while (file_text(out.string()).find(kListening + std::to_string(port)) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        LineClient client(port);
        replies.push_back(client.ask(R"({"cmd":"run_frames","n":)" + std::to_string(kFrames) + "}").value_or(""));
        if (GetParam().end == EndBy::kQuit) {
          replies.push_back(client.ask(R"({"cmd":"quit"})").value_or(""));
        } else {
          replies.push_back(client.ask(R"({"cmd":"continue"})").value_or(""));
          ::kill(pid, SIGINT);
        }
        if (replies.back().empty()) ::kill(pid, SIGKILL);  // no reply: fail, but never hang the suite
      }});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_NE(replies[0].find("\"frames\":" + std::to_string(kFrames)), std::string::npos) << replies[0];
  EXPECT_NE(replies[1].find("\"ok\":true"), std::string::npos) << replies[1];
  EXPECT_EQ(r.exit_code, 0) << r.err;

  const std::vector<std::string> out = lines_of(r.out);
  for (const std::string& line : out) {
    for (const char* absent : {"rom_loaded", "save_flushed", "final_pc=", "pal_nonzero="}) {
      EXPECT_FALSE(starts_with(line, absent)) << line;
    }
  }
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(starts_with(out.back(), "self_heal_coverage=")) << r.out;
  // The save was flushed all the same.
  std::error_code ec;
  EXPECT_EQ(fs::file_size(save, ec), kDemoSaveBytes) << ec.message();
}

INSTANTIATE_TEST_SUITE_P(Ends, DebugServerEnd,
                         ::testing::Values(EndCase{"quit", EndBy::kQuit}, EndCase{"sigint", EndBy::kSigint}),
                         [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gbavantro::testing

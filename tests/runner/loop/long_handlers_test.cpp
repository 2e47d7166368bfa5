// Interrupt handlers that work for longer than a frame (tests/carts/long_handler) complete alike
// in every way of running them: translated, with their work left to the interpreter bridge, and
// fully interpreted; headless for 600 frames, through the debug server's "run_frames 600" and
// through 600 "step" requests. Every cell of the table counts the same routines and timer
// interrupts by the cartridge's own deadline, sees the same deepest guest nesting, and meets no
// error: no routine whose registers changed under it, no abandoned handler, no runtime nesting
// left behind. Before, only the translated headless run completed them: interpreted runs ended
// with "nesting depth 64 reached" or abandoned a 25-frame routine after 4,000,000 instructions,
// and a debug-server step ended its frame inside the handler and put the interrupted code's
// R0-R3 and R12 into it, so no routine longer than a frame ever completed there.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "carts/long_handler/long_handler.h"
#include "debug/support/tcp_test_client.h"
#include "host/support/x_session.h"
#include "runner/e2e/support/run_program.h"
#include "support/child_end.h"
#include "support/free_port.h"
#include "support/outside_tool.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFrames = 600;
constexpr std::size_t kSramBytes = 32 * 1024;
constexpr std::uint8_t kErased = 0xFF;
constexpr const char* kListening = "native: tcp_debug_server listening on 127.0.0.1:";
// Hang guards, not speed targets: the slowest cell (interpreted, one step at a time) takes a few
// seconds.
constexpr auto kListenLimit = 30s;
constexpr auto kReplyLimit = 120s;
constexpr auto kRunLimit = 300s;

struct Shape {
  const char* name;
  std::uint8_t kind;
  // What the translated headless run counts by the deadline; every other cell must agree.
  std::uint32_t routines;
  std::uint32_t timer_irqs;
  std::uint32_t max_nest;
};

const Shape kShapes[] = {
    {"flat", LONG_HANDLER_FLAT, 490, 504, 1},
    {"nested", LONG_HANDLER_NESTED, 72, 9332, 2},
    {"waits", LONG_HANDLER_WAITS, 343, 9272, 2},
    {"many_frames", LONG_HANDLER_MANY_FRAMES, 22, 9503, 2},
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

enum class Backend { kTranslated, kBridged, kInterpreted };
enum class Driver { kHeadless, kRunFrames, kSteps };

const char* backend_name(Backend b) {
  switch (b) {
    case Backend::kTranslated: return "translated";
    case Backend::kBridged: return "bridged";
    case Backend::kInterpreted: return "interpreted";
  }
  return "?";
}

const char* driver_name(Driver d) {
  switch (d) {
    case Driver::kHeadless: return "headless";
    case Driver::kRunFrames: return "tcp_run_frames";
    case Driver::kSteps: return "tcp_steps";
  }
  return "?";
}

void PrintTo(Backend b, std::ostream* out) { *out << backend_name(b); }
void PrintTo(Driver d, std::ostream* out) { *out << driver_name(d); }

fs::path probe_for(Backend b) {
  const char* family = b == Backend::kBridged ? "long_handler_bridged" : "long_handler";
  return fs::path(GBAVANTRO_BUILD_DIR) / "tests/runner/loop" / (std::string(family) + "_probe");
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The result block the probe printed, word by word; empty when it printed none.
std::vector<std::uint32_t> result_words(const std::string& out) {
  std::smatch m;
  std::vector<std::uint32_t> words;
  if (!std::regex_search(out, m, std::regex("\nresult=([0-9a-f,]+)\n"))) return words;
  std::istringstream list(m[1].str());
  for (std::string word; std::getline(list, word, ',');) words.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
  return words;
}

std::uint32_t word_at(const std::vector<std::uint32_t>& words, std::uint32_t at) {
  return at / 4 < words.size() ? words[at / 4] : 0xDEADDEADu;
}

// Drives a "--tcp" run: the whole run in one "run_frames", or one "step" per frame; then quits.
// Every reply must say ok. Returns the first reply that did not.
std::string drive_session(int port, Driver driver, const fs::path& out, pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kListenLimit;
  while (file_text(out).find(kListening + std::to_string(port)) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  TestClient client(port);
  if (!client.connected()) {
    ::kill(pid, SIGKILL);
    return "no connection";
  }
  std::string failed;
  const int requests = driver == Driver::kSteps ? kFrames : 1;
  const std::string line = driver == Driver::kSteps
                               ? std::string("{\"cmd\":\"step\"}\n")
                               : "{\"cmd\":\"run_frames\",\"n\":" + std::to_string(kFrames) + "}\n";
  for (int i = 0; i < requests && failed.empty(); ++i) {
    client.send(line);
    const std::optional<std::string> reply = client.read_line(kReplyLimit);
    if (!reply) {
      ::kill(pid, SIGKILL);  // no answer at all: fail, but never hang the suite
      return "no reply to request " + std::to_string(i);
    }
    if (reply->find("\"ok\":true") == std::string::npos) failed = "request " + std::to_string(i) + ": " + *reply;
    // The frame a reply reports is the guest's, also where the request ended inside a handler.
    std::smatch m;
    if (failed.empty() && i + 1 == requests &&
        (!std::regex_search(*reply, m, std::regex("\"frame\":(\\d+)")) || std::stoi(m[1].str()) < kFrames)) {
      failed = "last reply: " + *reply;
    }
  }
  client.send("{\"cmd\":\"quit\"}\n");
  client.read_line(kReplyLimit);
  return failed;
}


class LongHandler : public ::testing::TestWithParam<std::tuple<Shape, Backend, Driver>> {};

TEST_P(LongHandler, CompletesTheSameRoutinesAsTheTranslatedHeadlessRun) {
  const auto& [shape, backend, driver] = GetParam();
  TempDir dir;
  std::vector<std::uint8_t> save(kSramBytes, kErased);
  save[LONG_HANDLER_SHAPE_AT] = shape.kind;
  const std::string save_path = dir.write("game.sav", save);
  std::vector<std::string> args = {"--rom", GBAVANTRO_CART_DIR "/long_handler.gba", "--bios",
                                   GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin", "--save", save_path};
  std::vector<std::pair<std::string, std::string>> env;
  if (backend == Backend::kInterpreted) env.emplace_back("GBAVANTRO_FORCE_INTERP", "1");

  std::string session_failure;
  bool ended = true;
  ProgramResult r;
  if (driver == Driver::kHeadless) {
    args.insert(args.end(), {"--no-window", "--frames", std::to_string(kFrames)});
    r = run_program(ProgramRun{probe_for(backend), args, dir.path(), env,
                               [&](pid_t pid, const fs::path&) { ended = ended_within(pid, kRunLimit); }});
  } else {
    const int port = free_loopback_port();
    ASSERT_NE(port, 0);
    args.insert(args.end(), {"--tcp", std::to_string(port)});
    r = run_program(ProgramRun{probe_for(backend), args, dir.path(), env, [&](pid_t pid, const fs::path& out) {
                                 session_failure = drive_session(port, driver, out, pid);
                                 ended = ended_within(pid, kRunLimit);
                               }});
  }
  ASSERT_TRUE(ended) << "still running after the hang guard\n" << r.err.substr(0, 4000);
  EXPECT_EQ(session_failure, "");
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 4000);
  EXPECT_EQ(r.err.find("did not iret"), std::string::npos) << r.err.substr(0, 4000);
  EXPECT_EQ(r.err.find("nesting depth"), std::string::npos) << r.err.substr(0, 4000);
  EXPECT_NE(r.out.find(backend == Backend::kInterpreted ? "\nbackend=interpreter\n" : "\nbackend=translated\n"),
            std::string::npos);

  const std::vector<std::uint32_t> words = result_words(r.out);
  ASSERT_EQ(words.size(), LH_BLOCK_BYTES / 4u) << r.out;
  EXPECT_EQ(word_at(words, LH_SHAPE_AT), shape.kind);
  EXPECT_EQ(word_at(words, LH_DONE_AT), std::uint32_t{LH_DONE_MAGIC}) << "the deadline never came";
  EXPECT_EQ(word_at(words, LH_ERRORS_AT), 0u);
  EXPECT_EQ(word_at(words, LH_ROUTINES_AT), shape.routines);
  EXPECT_EQ(word_at(words, LH_TIMER_IRQS_AT), shape.timer_irqs);
  EXPECT_EQ(word_at(words, LH_MAX_NEST_AT), shape.max_nest);
}

std::string cell_name(const ::testing::TestParamInfo<std::tuple<Shape, Backend, Driver>>& info) {
  const auto& [shape, backend, driver] = info.param;
  return std::string(shape.name) + "_" + backend_name(backend) + "_" + driver_name(driver);
}

INSTANTIATE_TEST_SUITE_P(Table, LongHandler,
                         ::testing::Combine(::testing::ValuesIn(kShapes),
                                            ::testing::Values(Backend::kTranslated, Backend::kBridged,
                                                              Backend::kInterpreted),
                                            ::testing::Values(Driver::kHeadless, Driver::kRunFrames, Driver::kSteps)),
                         cell_name);

// In the game's window, fully interpreted: handlers that span every VBlank still show each frame
// where the guest is (before, the picture was shown only at a VBlank outside every handler, so
// such a game never showed one, and "--window --frames" never ended). The routines go on as
// headless; the run ends after the frames asked for, each shown.
TEST(LongHandlerWindow, EveryFrameIsShownWhileTheHandlersSpanTheVBlank) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  XServer x;
  ASSERT_TRUE(x.ok());
  constexpr int kShownFrames = 120;
  const std::string rom = GBAVANTRO_CART_DIR "/long_handler.gba";
  for (const Shape& shape : {kShapes[0], kShapes[1]}) {
    SCOPED_TRACE(shape.name);
    TempDir dir;
    std::vector<std::uint8_t> save(kSramBytes, kErased);
    save[LONG_HANDLER_SHAPE_AT] = shape.kind;
    const std::vector<std::string> args = {"--rom", rom, "--rom-sha1", file_sha1(rom), "--bios",
                                           GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin", "--save",
                                           dir.write("game.sav", save), "--window", "--frames",
                                           std::to_string(kShownFrames)};
    bool ended = true;
    const ProgramResult r =
        run_program(ProgramRun{copy_game_executable(dir.path()), args, dir.path(),
                               {{"DISPLAY", x.display()}, {"SDL_AUDIODRIVER", "dummy"}},
                               [&](pid_t pid, const fs::path&) { ended = ended_within(pid, kRunLimit); }});
    ASSERT_TRUE(ended) << "still running after the hang guard\n" << r.err.substr(0, 4000);
    EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 4000);
    EXPECT_NE(r.out.find("frames_presented=" + std::to_string(kShownFrames) + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("did not iret"), std::string::npos) << r.err.substr(0, 4000);
    EXPECT_EQ(r.err.find("nesting depth"), std::string::npos) << r.err.substr(0, 4000);
  }
}

}  // namespace
}  // namespace gbavantro::testing

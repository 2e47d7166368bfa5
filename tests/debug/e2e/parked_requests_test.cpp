// Requests sent right behind a "continue" meet a parked guest. In a "--tcp" session of the demo,
// round after round: "continue" with a state load and a state hash right behind it, then
// "continue" with "pause", "step_inst" and "registers". Every load restores exactly the memory
// of the state, pause reports the worker parked, the slice steps, and the registers read after
// it are the ones the slice left. Before, the worker still counted as parked while it ran the
// frame after a "continue": one load in twenty left other memory, and the thread checker
// reported the load and the slice racing the guest. The live sampler runs beside the session.
//   GBAVANTRO_PARK_ROUNDS  rounds (atoi; unset or below 1: kDefaultRounds)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "debug/support/tcp_test_client.h"
#include "runner/e2e/support/run_program.h"
#include "runner/startup/fixtures.h"
#include "support/child_end.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kDefaultRounds = 300;
constexpr int kStateFrame = 10;
constexpr std::size_t kFailuresShown = 8;
// Hang guards, not speed targets: each reply comes within a frame or two of guest time.
constexpr auto kListenLimit = 60s;
constexpr auto kReplyLimit = 60s;
constexpr auto kEndLimit = 60s;
constexpr const char* kRunning = R"({"ok":true,"run":"running"})";
constexpr const char* kNoReply = "<none>";
// A few frames of the demo at full speed: a guest resumed this long ago is inside a frame.
constexpr auto kIntoTheFrame = 1ms;

int rounds() {
  const char* value = std::getenv("GBAVANTRO_PARK_ROUNDS");
  const int asked = value != nullptr ? std::atoi(value) : 0;
  return asked >= 1 ? asked : kDefaultRounds;
}

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The text from key up to (not including) the first of end after it; empty when either is missing.
std::string between(const std::string& text, std::string_view key, std::string_view end) {
  const std::size_t from = text.find(key);
  if (from == std::string::npos) return {};
  const std::size_t to = text.find(end, from);
  return to == std::string::npos ? std::string() : text.substr(from, to - from);
}

// The "registers" reply the machine must give right after this "step_inst" reply: its r0-r14,
// its pc as r15, its status word.
std::string registers_after(const std::string& stepped) {
  const std::string low = between(stepped, "\"r0\":", ",\"cpsr\":");
  const std::string pc = between(stepped, "\"pc\":", ",");
  const std::string cpsr = between(stepped, "\"cpsr\":", "}");
  if (low.empty() || pc.empty() || cpsr.empty()) return "<step_inst without registers>";
  return "{\"ok\":true," + low + ",\"r15\":" + pc.substr(std::string_view("\"pc\":").size()) + "," + cpsr + "}";
}

class Session {
 public:
  explicit Session(int port) : client_(port) {}

  // Sends the lines in one piece, so the server finds each next one waiting, and reads their
  // replies: one per line, "<none>" for each that never came.
  std::vector<std::string> ask(const std::vector<std::string>& lines) {
    std::string batch;
    for (const std::string& line : lines) batch += line + "\n";
    const bool sent = client_.send(batch);
    std::vector<std::string> replies;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      replies.push_back(sent && open_ ? client_.read_line(kReplyLimit).value_or(kNoReply) : kNoReply);
      if (replies.back() == kNoReply) open_ = false;
    }
    return replies;
  }
  std::string ask(const std::string& line) { return ask(std::vector<std::string>{line}).front(); }
  // "continue", then the lines: in even rounds all in one piece, so each next line is already
  // waiting; in odd rounds once the guest has run a little, so the lines meet it inside a frame.
  std::vector<std::string> after_continue(std::vector<std::string> lines, int round) {
    const std::string go = R"({"cmd":"continue"})";
    if (round % 2 == 0) {
      lines.insert(lines.begin(), go);
      return ask(lines);
    }
    std::vector<std::string> replies = {ask(go)};
    std::this_thread::sleep_for(kIntoTheFrame);
    for (std::string& reply : ask(lines)) replies.push_back(std::move(reply));
    return replies;
  }
  // False once a reply did not come: the session is over.
  bool open() const { return open_; }

 private:
  TestClient client_;
  bool open_ = true;
};

class Failures {
 public:
  void expect(bool holds, int round, const std::string& what, const std::string& reply) {
    if (holds) return;
    ++count_;
    if (shown_.size() < kFailuresShown) shown_.push_back("round " + std::to_string(round) + ": " + what + ": " + reply);
  }
  int count() const { return count_; }
  std::string text() const { return ::testing::PrintToString(shown_); }

 private:
  int count_ = 0;
  std::vector<std::string> shown_;
};

TEST(ParkedRequests, EveryRequestRightAfterContinueMeetsAParkedGuest) {
  TempDir dir;
  const int port = free_loopback_port();
  ASSERT_NE(port, 0);
  const std::string state = dir.file("frame10.state");
  const std::vector<std::string> args = {"--rom", kDemoRom, "--bios", kVantroBios, "--save", dir.file("game.sav"),
                                         "--tcp", std::to_string(port)};
  const std::vector<std::pair<std::string, std::string>> env = {{"GBAVANTRO_SAMPLE", "1"},
                                                                {"GBAVANTRO_SAMPLE_LIVE_SECONDS", "1"}};
  const std::string load = R"({"cmd":"savestate_load","path":")" + state + "\"}";
  const std::string hash = R"({"cmd":"state_hash"})";
  const int total = rounds();
  Failures failures;
  std::string setup_failure;
  bool ended = false;
  const ProgramResult r = run_program(ProgramRun{copy_game_executable(dir.path()), args, dir.path(), env,
                                                 [&](pid_t pid, const fs::path& out) {
    if (!wait_listening(out, port, kListenLimit)) {
      setup_failure = "never listened";
      ended = ended_within(pid, 0ms);
      return;
    }
    Session session(port);
    // The state at frame 10, and the memory every load of it must give back.
    const std::string ran = session.ask(R"({"cmd":"run_frames","n":)" + std::to_string(kStateFrame) + "}");
    const std::string saved = session.ask(R"({"cmd":"savestate_save","path":")" + state + "\"}");
    const std::string at_save = session.ask(hash);
    const std::string first_load = session.ask(load);
    const std::string loaded = session.ask(hash);
    if (!has(ran, R"("ok":true)") || !has(saved, R"("ok":true)") || !has(first_load, R"("ok":true)")) {
      setup_failure = ran + " / " + saved + " / " + first_load;
    } else if (between(at_save, "\"iwram\"", ",\"hash\"") != between(loaded, "\"iwram\"", ",\"hash\"")) {
      setup_failure = "the first load changed the memory: " + at_save + " / " + loaded;
    }
    for (int round = 0; round < total && setup_failure.empty() && session.open(); ++round) {
      const auto l = session.after_continue({load, hash}, round);
      failures.expect(l[0] == kRunning, round, "continue before the load", l[0]);
      failures.expect(has(l[1], R"({"ok":true,)") && has(l[1], R"("run":"paused")"), round, "load", l[1]);
      failures.expect(l[2] == loaded, round, "memory after the load", l[2]);

      const auto s = session.after_continue({R"({"cmd":"pause"})", R"({"cmd":"step_inst"})", R"({"cmd":"registers"})"},
                                            round);
      failures.expect(s[0] == kRunning, round, "continue before the pause", s[0]);
      failures.expect(has(s[1], R"("run":"paused","parked":true)"), round, "pause", s[1]);
      failures.expect(has(s[2], R"({"ok":true,)"), round, "step_inst", s[2]);
      failures.expect(s[3] == registers_after(s[2]), round, "registers after the slice (" + s[2] + ")", s[3]);
    }
    if (setup_failure.empty()) (void)session.ask(R"({"cmd":"quit"})");
    ended = ended_within(pid, setup_failure.empty() ? kEndLimit : 0ms);
  }});
  ASSERT_TRUE(setup_failure.empty()) << setup_failure << "\n" << r.err.substr(0, 2000);
  EXPECT_EQ(failures.count(), 0) << "of " << total << " rounds: " << failures.text();
  ASSERT_TRUE(ended) << r.err.substr(0, 2000);
  EXPECT_FALSE(has(r.err, "ThreadSanitizer")) << r.err.substr(0, 4000);
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
}

}  // namespace
}  // namespace gbavantro::testing

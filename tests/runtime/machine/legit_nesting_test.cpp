// The runaway-exception guard measures nesting, not history: however many times a game resets
// itself or a session loads a state, the run goes on. A game that calls SoftReset once a frame
// (tests/carts/soft_reset) runs 2,000 frames, translated and fully interpreted, polling for the
// frame or waiting in the BIOS, with or without a RegisterRamReset first; the demo in a "--tcp"
// session loads one state 2,000 times, each after three frames, translated and interpreted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "carts/soft_reset/soft_reset.h"
#include "debug/support/tcp_test_client.h"
#include "runner/e2e/support/run_program.h"
#include "support/free_port.h"
#include "support/le_words.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kFrames = 2000;
constexpr int kLoads = 2000;
constexpr int kFramesBetweenLoads = 3;
constexpr std::size_t kSramBytes = 32 * 1024;
// Hang guards, not speed targets: the slowest case (the interpreted session) takes well under a
// minute here.
constexpr auto kRunLimit = 300s;
constexpr auto kListenLimit = 20s;
constexpr auto kReplyLimit = 60s;
constexpr const char* kListening = "native: tcp_debug_server listening on 127.0.0.1:";
constexpr const char* kGuardLine = "exception entries unreturned";

const fs::path kSoftResetGame = fs::path(GBAVANTRO_BUILD_DIR) / "tests/legit_soft_reset/legit_soft_reset_game";
const std::string kSoftResetRom = GBAVANTRO_CART_DIR "/soft_reset.gba";
const std::string kDemoRom = GBAVANTRO_CART_DIR "/demo.gba";
const std::string kBios = GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin";

enum class Backend { kTranslated, kInterpreted };

const char* backend_name(Backend b) { return b == Backend::kTranslated ? "translated" : "interpreted"; }

std::vector<std::pair<std::string, std::string>> backend_env(Backend b) {
  if (b == Backend::kInterpreted) return {{"GBAVANTRO_FORCE_INTERP", "1"}};
  return {};
}

bool exited(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Ends the program when it is still running after the limit, so a hang fails the case instead of
// holding the suite; the exit code then says it did not end by itself.
void kill_after_limit(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (!exited(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  if (!exited(pid)) ::kill(pid, SIGKILL);
}

// A private copy of an executable in the test's folder: the runner remembers paths beside it.
fs::path private_copy(const fs::path& exe, const fs::path& folder) {
  const fs::path target = folder / exe.filename();
  fs::copy_file(exe, target, fs::copy_options::overwrite_existing);
  fs::permissions(target, fs::perms::owner_all);
  return target;
}

struct SoftResetCase {
  const char* name;
  std::uint32_t options;
  Backend backend;
};

void PrintTo(const SoftResetCase& c, std::ostream* os) { *os << c.name << " " << backend_name(c.backend); }

const SoftResetCase kSoftResetCases[] = {
    // name                          options                                                     backend
    {"polling_reset_only",           SOFT_RESET_DEFAULT_OPTIONS,                                 Backend::kTranslated},
    {"polling_reset_only",           SOFT_RESET_DEFAULT_OPTIONS,                                 Backend::kInterpreted},
    {"bios_wait_and_ram_reset",      SOFT_RESET_WAIT_IN_BIOS | SOFT_RESET_CLEAR_FIRST,           Backend::kTranslated},
    {"bios_wait_and_ram_reset",      SOFT_RESET_WAIT_IN_BIOS | SOFT_RESET_CLEAR_FIRST,           Backend::kInterpreted},
};

class SoftResetEveryFrame : public ::testing::TestWithParam<SoftResetCase> {};

TEST_P(SoftResetEveryFrame, RunsToItsFrameLimit) {
  const SoftResetCase& c = GetParam();
  TempDir dir;
  std::vector<std::uint8_t> save(kSramBytes, 0xFF);
  put32(save, SOFT_RESET_MAGIC_AT, SOFT_RESET_MAGIC);
  put32(save, SOFT_RESET_OPTIONS_AT, c.options);
  put32(save, SOFT_RESET_BOOTS_AT, 0);
  const std::string save_path = dir.write("soft_reset.sav", save);

  const ProgramResult r = run_program(ProgramRun{
      private_copy(kSoftResetGame, dir.path()),
      {"--rom", kSoftResetRom, "--bios", kBios, "--save", save_path, "--no-window", "--frames",
       std::to_string(kFrames)},
      dir.path(),
      backend_env(c.backend),
      [](pid_t pid, const fs::path&) { kill_after_limit(pid); }});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find(kGuardLine), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("ppu_frames=" + std::to_string(kFrames) + " "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(c.backend == Backend::kTranslated ? "cpu_backend=static-recompiled"
                                                         : "cpu_backend=interpreter"),
            std::string::npos)
      << r.err;
  const std::vector<std::uint8_t> after = read_bytes(dir.path() / "soft_reset.sav");
  ASSERT_EQ(after.size(), kSramBytes);
  EXPECT_GE(get32(after, SOFT_RESET_BOOTS_AT), static_cast<std::uint32_t>(kFrames)) << "a reset every frame";
}

std::string case_name(const ::testing::TestParamInfo<SoftResetCase>& row) {
  return std::string(row.param.name) + "_" + backend_name(row.param.backend);
}

INSTANTIATE_TEST_SUITE_P(Table, SoftResetEveryFrame, ::testing::ValuesIn(kSoftResetCases), case_name);

std::string file_text(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = read_bytes(path);
  return {bytes.begin(), bytes.end()};
}

// The session answers every request; the first one that does not succeed is reported with its
// reply.
class StateLoadsInASession : public ::testing::TestWithParam<Backend> {};

TEST_P(StateLoadsInASession, GoesOnServing) {
  TempDir dir;
  const int port = free_loopback_port();
  ASSERT_NE(port, 0);
  const std::string state = dir.file("start.state");
  const std::string save_state = "{\"cmd\":\"savestate_save\",\"path\":\"" + state + "\"}\n";
  const std::string run_frames = "{\"cmd\":\"run_frames\",\"n\":" + std::to_string(kFramesBetweenLoads) + "}\n";
  const std::string load_state = "{\"cmd\":\"savestate_load\",\"path\":\"" + state + "\"}\n";
  std::string failure;
  int loads = 0;
  const ProgramResult r = run_program(ProgramRun{
      copy_game_executable(dir.path()),
      {"--rom", kDemoRom, "--bios", kBios, "--save", dir.file("demo.sav"), "--tcp", std::to_string(port)},
      dir.path(),
      backend_env(GetParam()),
      [&](pid_t pid, const fs::path& out) {
        const auto deadline = std::chrono::steady_clock::now() + kListenLimit;
        while (file_text(out).find(kListening + std::to_string(port)) == std::string::npos && !exited(pid) &&
               std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(20ms);
        }
        TestClient client(port);
        const auto ask = [&](const std::string& line, const std::string& what) {
          std::optional<std::string> reply;
          if (client.connected() && client.send(line)) reply = client.read_line(kReplyLimit);
          const bool ok = reply && reply->find("\"ok\":true") != std::string::npos;
          if (!ok) failure = what + ": " + reply.value_or("(no reply)");
          return ok;
        };
        if (ask(save_state, "savestate_save")) {
          while (loads < kLoads && ask(run_frames, "run_frames before load " + std::to_string(loads + 1)) &&
                 ask(load_state, "load " + std::to_string(loads + 1))) {
            ++loads;
          }
        }
        if (!client.connected() || !client.send("{\"cmd\":\"quit\"}\n") || !client.read_line(kReplyLimit)) {
          ::kill(pid, SIGKILL);  // no answer: fail, but never hang the suite
        }
      }});
  EXPECT_EQ(failure, "") << r.err;
  EXPECT_EQ(loads, kLoads);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find(kGuardLine), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Backends, StateLoadsInASession, ::testing::Values(Backend::kTranslated, Backend::kInterpreted),
                         [](const ::testing::TestParamInfo<Backend>& row) { return std::string(backend_name(row.param)); });

}  // namespace
}  // namespace gbavantro::testing

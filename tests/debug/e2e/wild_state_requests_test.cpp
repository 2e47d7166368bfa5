// Every request that runs the guest answers, whatever state it runs from. The demo's state at
// frame 20 with one word changed, so that its next interrupt runs wild: the handler address aimed
// at I/O registers or at unmapped space, or the IRQ-mode stack pointer made garbage. Loaded into a
// "--tcp" session, each state is answered for "step", "run_frames" and "step_inst" (a reply, or a
// guest fault that ends the session), and the server then answers "ping". Before, "step" from the
// first three never answered and every later request waited with it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "debug/snapshot/support/container_builder.h"
#include "debug/support/tcp_test_client.h"
#include "runner/e2e/support/run_program.h"
#include "runner/startup/fixtures.h"
#include "support/free_port.h"
#include "support/temp_dir.h"
#include "support/child_end.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kStateFrame = 20;
// Where the changed words sit in the state's sections: the interrupt handler address (0x03007FFC)
// in IWRAM, which follows the 256 KiB of EWRAM in the bus's payload; the IRQ bank's R13, after
// R0-R15, the CPSR and the R13 of the user and FIQ banks in the CPU's.
constexpr std::size_t kHandlerAddressInBus = 0x40000 + 0x7FFC;
constexpr std::size_t kIrqStackPointerInCpu = (16 + 1 + 2) * 4;
constexpr auto kListenLimit = 20s;
// Hang guards, not speed targets: each request here is answered within a fraction of a second.
constexpr auto kReplyLimit = 60s;
constexpr auto kEndLimit = 20s;

struct WildState {
  const char* name;
  const char* section;
  std::size_t offset;
  std::uint32_t word;
};
void PrintTo(const WildState& row, std::ostream* out) { *out << row.name; }

const WildState kStates[] = {
    {"handler_at_display_registers", "BUS0", kHandlerAddressInBus, 0x04000000},
    {"handler_at_sound_fifo", "BUS0", kHandlerAddressInBus, 0x040000A0},
    {"handler_in_unmapped_space", "BUS0", kHandlerAddressInBus, 0x10000000},
    {"irq_stack_pointer_garbage", "CPU0", kIrqStackPointerInCpu, 0xDEADBEEF},
};

const char* const kRequests[] = {
    "{\"cmd\":\"step\"}",
    "{\"cmd\":\"run_frames\",\"n\":10}",
    "{\"cmd\":\"step_inst\"}",
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The demo's state with the row's word put in its place.
std::string write_wild_state(const TempDir& dir, const WildState& row) {
  const std::string path = dir.file("wild.state");
  write_demo_state(path, dir.file("state_source.sav"), kStateFrame);
  ContainerParts parts = ContainerParts::parse(file_bytes(path));
  std::vector<std::uint8_t>& payload = parts.payload(row.section);
  if (payload.size() < row.offset + 4) return {};
  for (int i = 0; i < 4; ++i) payload[row.offset + i] = static_cast<std::uint8_t>(row.word >> (8 * i));
  write_bytes(path, parts.bytes());
  return path;
}


class WildStateRequests : public ::testing::TestWithParam<WildState> {};

// The state is loaded afresh before each request, so each starts where the guest runs wild.
TEST_P(WildStateRequests, EachRequestIsAnsweredAndThePingAfterIt) {
  TempDir dir;
  const std::string state = write_wild_state(dir, GetParam());
  ASSERT_FALSE(state.empty()) << "the state has no " << GetParam().section << " word there";
  const int port = free_loopback_port();
  ASSERT_NE(port, 0);
  const std::vector<std::string> args = {"--rom", kDemoRom, "--bios", kVantroBios, "--save", dir.file("game.sav"),
                                         "--tcp", std::to_string(port)};
  const std::string load = "{\"cmd\":\"savestate_load\",\"path\":\"" + state + "\"}";
  std::vector<std::string> failures;
  bool faulted = false;
  bool ended = false;
  const ProgramResult r = run_program(ProgramRun{copy_game_executable(dir.path()), args, dir.path(), {},
                                                 [&](pid_t pid, const fs::path& out) {
    if (!wait_listening(out, port, kListenLimit)) failures.push_back("never listened");
    TestClient client(port);
    for (const char* request : kRequests) {
      if (!failures.empty() || faulted) break;
      client.send(load + "\n");
      const std::string loaded = client.read_line(kReplyLimit).value_or("");
      if (!has(loaded, "\"ok\":true")) failures.push_back("load before " + std::string(request) + ": " + loaded);
      client.send(std::string(request) + "\n");
      const std::string reply = client.read_line(kReplyLimit).value_or("");
      if (!has(reply, "\"ok\":")) {
        failures.push_back(std::string(request) + " unanswered");
      } else if (has(reply, "\"guest_fault\"")) {
        faulted = true;  // the session ends on it; the run ends by itself
      } else {
        client.send("{\"cmd\":\"ping\"}\n");
        if (!has(client.read_line(kReplyLimit).value_or(""), "gbavantro_native")) {
          failures.push_back(std::string("ping after ") + request + " unanswered");
        }
      }
    }
    if (!faulted && failures.empty()) client.send("{\"cmd\":\"quit\"}\n");
    ended = ended_within(pid, failures.empty() ? kEndLimit : 0ms);
  }});
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << r.err.substr(0, 2000);
  ASSERT_TRUE(ended) << r.err.substr(0, 2000);
  EXPECT_EQ(r.exit_code, faulted ? 1 : 0) << r.err.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(States, WildStateRequests, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<WildState>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace gbavantro::testing

// Ends nobody asks for: a client whose line never ends is cut off after a bounded drain and the
// next client is served; a guest fault met with no request in service ends the service, a
// connected client first getting the fault's reply line.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

#include "debug/support/tcp_test_client.h"
#include "debug/server/tcp_debug_server.h"

namespace gbavantro::debug {
namespace {

using gbavantro::testing::ServerThread;
using gbavantro::testing::TestClient;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kPong = R"({"ok":true,"who":"gbavantro_native"})";
constexpr const char* kTooLong = R"({"ok":false,"error":"line too long"})";
constexpr std::size_t kLimit = 262'144;
// Far beyond any drain bound: on its own, a sender stops only here.
constexpr auto kSenderHangGuard = 10s;
constexpr const char* kFaultLine = "runtime_irq: nesting depth 64 reached (test)";
constexpr const char* kFaultReply =
    R"reply({"ok":false,"error":"the run ended on a guest fault","guest_fault":"runtime_irq: nesting depth 64 reached (test)"})reply";

struct EndlessLineCase {
  const char* name;
  std::size_t piece_bytes;
  std::chrono::milliseconds pause;  // between two pieces
};

// Sends one line without end, piece by piece, until the server closes the connection or the
// hang guard runs out. True when the server closed it.
bool send_without_end(TestClient& client, const EndlessLineCase& c) {
  const std::string piece(c.piece_bytes, 'a');
  const auto guard = Clock::now() + kSenderHangGuard;
  while (Clock::now() < guard) {
    if (!client.send(piece)) return true;
    std::this_thread::sleep_for(c.pause);
  }
  return false;
}

TEST(TcpServiceEnd, ALineThatNeverEndsIsCutOffAfterTheDrainAndTheNextClientIsServed) {
  const EndlessLineCase cases[] = {
      {"fast sender (the byte bound)", 65'536, 0ms},
      {"trickling sender (the time bound)", 1'024, 20ms},
  };
  ServerThread server({});
  for (const EndlessLineCase& c : cases) {
    TestClient client(server.port());
    ASSERT_TRUE(client.send(std::string(kLimit + 1, 'a'))) << c.name;
    EXPECT_EQ(client.read_line().value_or("<none>"), kTooLong) << c.name;
    EXPECT_TRUE(send_without_end(client, c)) << c.name << ": the drain never ended";
    client.close();
    TestClient next(server.port());
    EXPECT_EQ(next.request("ping").value_or("<none>"), kPong) << c.name;
  }
}

// The guest_fault callback as a "--tcp" run wires it: empty until the guest faulted.
struct FaultingGuest {
  std::atomic<bool> faulted{false};
  TcpDebugServer::Context context() {
    TcpDebugServer::Context ctx;
    ctx.guest_fault = [this] { return faulted.load() ? std::string(kFaultLine) : std::string(); };
    return ctx;
  }
};

TEST(TcpServiceEnd, AFaultWithNoRequestInServiceSendsAnIdleClientItsReplyAndEndsTheService) {
  FaultingGuest guest;
  ServerThread server(guest.context());
  TestClient client(server.port());
  ASSERT_EQ(client.request("ping").value_or("<none>"), kPong);
  guest.faulted.store(true);
  server.server().end_on_guest_fault();
  EXPECT_EQ(client.read_line().value_or("<none>"), kFaultReply);
  EXPECT_TRUE(client.closed_by_server()) << "one line, then the end";
  EXPECT_EQ(server.wait(), std::optional<bool>(true));
  TestClient late;
  EXPECT_FALSE(late.connect_to(server.port())) << "the listening socket is closed";
}

TEST(TcpServiceEnd, AFaultWithNoClientEndsTheServiceWaitingForOne) {
  FaultingGuest guest;
  ServerThread server(guest.context());
  guest.faulted.store(true);
  server.server().end_on_guest_fault();
  EXPECT_EQ(server.wait(), std::optional<bool>(true));
}

}  // namespace
}  // namespace gbavantro::debug

// The server's sockets and framing seen from a real client: how lines are cut and answered,
// over-long lines, "quit", stop() at every stage, clients that hang up mid-reply, web requests
// and peers of another user.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "debug/support/tcp_test_client.h"
#include "debug/server/tcp_debug_server.h"

namespace gbavantro::debug {
namespace {

using gbavantro::testing::free_loopback_port;
using gbavantro::testing::ServerThread;
using gbavantro::testing::TestClient;
using namespace std::chrono_literals;

constexpr const char* kPong = R"({"ok":true,"who":"gbavantro_native"})";
constexpr const char* kUnknown = R"({"ok":false,"error":"unknown command"})";
constexpr std::size_t kLimit = 262'144;
constexpr std::size_t kLargeReplyBytes = 3'000'000;
constexpr std::size_t kFarOverLimit = 10'000'000;
// A stop wakes the server within milliseconds; one it never wakes waits for good. The bound is a
// hang guard with room for a loaded machine.
constexpr auto kStopHangGuard = 10s;

// "misses" answers with a reply large enough to outlast every socket buffer.
TcpDebugServer::Context large_reply_context() {
  TcpDebugServer::Context ctx;
  ctx.misses_query = [] { return std::string(kLargeReplyBytes, 'm'); };
  return ctx;
}

struct FramingCase {
  const char* name;
  std::vector<std::string> sends;  // sent one by one, with a pause between
  std::vector<std::string> replies;
};

TEST(TcpTransport, CutsLinesAndAnswersEachOnce) {
  const FramingCase cases[] = {
      {"split over receives", {"\"pi", "ng", "\"\n"}, {kPong}},
      {"two in one send", {"ping\n\"ping\" again\n"}, {kPong, kPong}},
      {"crlf", {"ping\r\n"}, {kPong}},
      {"lone carriage return", {"\r\n"}, {kUnknown}},
      {"empty line", {"\n"}, {kUnknown}},
      {"only one carriage return dropped", {"ping\r\r\n"}, {kUnknown}},
  };
  ServerThread server({});
  for (const FramingCase& c : cases) {
    TestClient client(server.port());
    ASSERT_TRUE(client.connected()) << c.name;
    for (const std::string& piece : c.sends) {
      ASSERT_TRUE(client.send(piece));
      std::this_thread::sleep_for(20ms);
    }
    for (const std::string& expected : c.replies) EXPECT_EQ(client.read_line().value_or("<none>"), expected) << c.name;
    EXPECT_FALSE(client.read_line(50ms).has_value()) << c.name << ": one reply per line";
  }
}

TEST(TcpTransport, LongestLineIsBufferedOneMoreByteClosesAndTheNextClientIsServed) {
  ServerThread server({});
  {
    TestClient client(server.port());
    ASSERT_TRUE(client.send(std::string(kLimit, 'a')));
    EXPECT_FALSE(client.read_line(200ms).has_value());
    ASSERT_TRUE(client.send("\n"));
    EXPECT_EQ(client.read_line().value_or("<none>"), kUnknown);
  }
  {
    TestClient client(server.port());
    ASSERT_TRUE(client.send(std::string(kLimit + 1, 'a')));
    EXPECT_EQ(client.read_line().value_or("<none>"), R"({"ok":false,"error":"line too long"})");
    EXPECT_TRUE(client.closed_by_server());
  }
  TestClient next(server.port());
  EXPECT_EQ(next.request("ping").value_or("<none>"), kPong);
}

// However long the line, the client can send it whole and read the refusal: the server drains
// it to its newline instead of resetting the connection under the sender.
TEST(TcpTransport, ALineFarOverTheLimitIsReadToItsEndAndRefused) {
  ServerThread server({});
  {
    TestClient client(server.port());
    ASSERT_TRUE(client.send(std::string(kFarOverLimit, 'a') + "\n")) << "the server reset the connection";
    EXPECT_EQ(client.read_line().value_or("<none>"), R"({"ok":false,"error":"line too long"})");
    EXPECT_TRUE(client.closed_by_server());
  }
  TestClient next(server.port());
  EXPECT_EQ(next.request("ping").value_or("<none>"), kPong);
}

TEST(TcpTransport, QuitIsAnsweredThenEndsTheServiceWithoutAnsweringLaterLines) {
  ServerThread server({});
  TestClient client(server.port());
  ASSERT_TRUE(client.send("\"quit\"\nping\nping\n"));
  EXPECT_EQ(client.read_line().value_or("<none>"), R"({"ok":true,"bye":true})");
  EXPECT_TRUE(client.closed_by_server());
  EXPECT_EQ(server.wait(), std::optional<bool>(true));
}

TEST(TcpTransport, StopBeforeRunEndsRightAfterListening) {
  TcpDebugServer server;
  server.stop();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(server.run(free_loopback_port(), {}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kStopHangGuard);
}

TEST(TcpTransport, StopWakesABlockedAccept) {
  ServerThread server({});
  std::this_thread::sleep_for(50ms);  // well inside accept by now
  const auto start = std::chrono::steady_clock::now();
  server.server().stop();
  EXPECT_EQ(server.wait(kStopHangGuard), std::optional<bool>(true));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kStopHangGuard);
  TestClient late;
  EXPECT_FALSE(late.connect_to(server.port())) << "the listening socket is closed";
}

TEST(TcpTransport, StopWithAClientConnectedEndsConnectionAndService) {
  ServerThread server({});
  TestClient client(server.port());
  ASSERT_EQ(client.request("ping").value_or("<none>"), kPong);
  server.server().stop();
  EXPECT_EQ(server.wait(kStopHangGuard), std::optional<bool>(true));
  EXPECT_TRUE(client.closed_by_server());
}

TEST(TcpTransport, AClientHangingUpDuringALargeReplyCostsOnlyItsConnection) {
  ServerThread server(large_reply_context());
  {
    TestClient client(server.port());
    ASSERT_TRUE(client.send("\"misses\"\n"));
    std::this_thread::sleep_for(20ms);
    client.reset();
  }
  TestClient next(server.port());
  EXPECT_EQ(next.request("ping").value_or("<none>"), kPong);
  // A whole large reply still arrives intact.
  const std::optional<std::string> big = next.request("\"misses\"");
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->size(), kLargeReplyBytes);
}

TEST(TcpTransport, WebRequestsAreClosedUnansweredAndTheNextClientIsServed) {
  ServerThread server({});
  for (const char* first : {"GET / HTTP/1.1\r\n", "OPTIONS * HTTP/1.0\r\n", "\"ping\" HTTP/1.1\n"}) {
    TestClient client(server.port());
    ASSERT_TRUE(client.send(first));
    ASSERT_TRUE(client.send("ping\n"));
    EXPECT_FALSE(client.read_line(300ms).has_value()) << first;
    EXPECT_TRUE(client.closed_by_server()) << first;
  }
  // Only the first line counts: later lines of a served connection are requests like any other.
  TestClient next(server.port());
  EXPECT_EQ(next.request("ping").value_or("<none>"), kPong);
  EXPECT_EQ(next.request("GET / HTTP/1.1").value_or("<none>"), kUnknown);
}

TEST(TcpTransport, AClientOfAnotherUserIsRefusedWithoutAReply) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  constexpr uid_t kNobody = 65534;
  ServerThread server({});
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only system calls from here: the parent has other threads.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    if (::send(fd, "ping\n", 5, MSG_NOSIGNAL) != 5) ::_exit(4);
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, 0);  // the server closes: 0 (or a reset), no reply
    ::_exit(got <= 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  TestClient own(server.port());
  EXPECT_EQ(own.request("ping").value_or("<none>"), kPong);
}

}  // namespace
}  // namespace gbavantro::debug

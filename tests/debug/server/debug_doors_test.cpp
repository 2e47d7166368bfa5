// The debug server's doors: clients queued behind a connected one are each let in, a line is
// served or refused by its own length wherever the receives cut it, and a refused line never
// shifts which reply answers which request.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "debug/server/tcp_debug_server.h"
#include "debug/server/tcp_framing.h"
#include "debug/support/tcp_test_client.h"

namespace gbavantro::debug {
namespace {

using gbavantro::testing::ServerThread;
using gbavantro::testing::TestClient;
using namespace std::chrono_literals;

constexpr std::size_t kLimit = 262'144;
constexpr std::size_t kReadBytes = 4'096;  // what the server takes from the socket at once
constexpr const char* kPong = R"({"ok":true,"who":"gbavantro_native"})";
constexpr const char* kTooLong = R"({"ok":false,"error":"line too long"})";
constexpr const char* kRefused = "<refused>";  // a framer result: the line was over the limit
constexpr int kWaitingClients = 16;
// A queued connection is made by the system alone; far beyond this it was dropped.
constexpr auto kConnectHangGuard = 10s;
// Long enough for the server to have taken one send before the next comes.
constexpr auto kBetweenSends = 30ms;

// Every line is answered with its start, so each reply names the request it belongs to.
constexpr std::size_t kEchoedBytes = 32;
TcpDebugServer::Context echo_context() {
  TcpDebugServer::Context ctx;
  ctx.command_hook = [](const std::string& line, std::string& reply) {
    reply = "echo " + line.substr(0, kEchoedBytes);
    return true;
  };
  return ctx;
}

// ---- The framer on its own: every way of cutting the bytes gives the same lines. ----

// The lines the framer gives for the bytes fed in these pieces, a refused line as kRefused.
std::vector<std::string> frame(RequestFramer& framer, const std::vector<std::string_view>& pieces) {
  std::vector<std::string> lines;
  for (std::string_view piece : pieces) {
    framer.add(piece);
    for (auto next = framer.next(); next != RequestFramer::Next::kMoreBytes; next = framer.next()) {
      lines.emplace_back(next == RequestFramer::Next::kLine ? std::string(framer.request()) : kRefused);
    }
  }
  return lines;
}

// The bytes cut at the given offsets (ascending), each part then cut into reads of read_bytes.
std::vector<std::string_view> cut(std::string_view bytes, std::vector<std::size_t> at, std::size_t read_bytes) {
  at.push_back(bytes.size());
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  for (std::size_t to : at) {
    for (std::size_t p = from; p < to; p += std::min(read_bytes, to - p)) {
      pieces.push_back(bytes.substr(p, std::min(read_bytes, to - p)));
    }
    from = to;
  }
  return pieces;
}

// Long lines by their length only, so a failure prints something readable.
std::vector<std::string> shortened(std::vector<std::string> lines) {
  constexpr std::size_t kShownBytes = 16;
  for (std::string& line : lines) {
    if (line.size() > kShownBytes) line = std::to_string(line.size()).append(" bytes");
  }
  return lines;
}

struct LineCase {
  const char* name;
  std::string line;    // with its newline
  std::string served;  // the request it gives, or kRefused
};

// A line's length is its request's: the bytes before the newline, less the one carriage return
// of a CRLF line end. Served at the limit, refused one byte over, with either line end alike.
std::vector<LineCase> limit_cases(std::size_t limit) {
  const std::string at_limit(limit, 'x');
  const std::string one_over(limit + 1, 'x');
  return {
      {"exactly the limit", at_limit + "\n", at_limit},
      {"one over", one_over + "\n", kRefused},
      {"exactly the limit with CRLF", at_limit + "\r\n", at_limit},
      {"one over with CRLF", one_over + "\r\n", kRefused},
      // The first carriage return is the request's own byte.
      {"exactly the limit with two carriage returns", at_limit + "\r\r\n", kRefused},
  };
}

// A small limit, so every cut into three pieces and a byte at a time can all be tried.
TEST(DebugDoors, TheFramerServesOrRefusesEachLineTheSameWhereverThePiecesEnd) {
  constexpr std::size_t kSmallLimit = 8;
  for (const LineCase& c : limit_cases(kSmallLimit)) {
    const std::string stream = "a\n" + c.line + "b\nc\r\n";
    const std::vector<std::string> expected = {"a", c.served, "b", "c"};
    {
      RequestFramer framer(kSmallLimit);
      EXPECT_EQ(frame(framer, cut(stream, {}, 1)), expected) << c.name << ", a byte at a time";
    }
    for (std::size_t i = 0; i <= stream.size(); ++i) {
      for (std::size_t j = i; j <= stream.size(); ++j) {
        RequestFramer framer(kSmallLimit);
        EXPECT_EQ(frame(framer, cut(stream, {i, j}, stream.size())), expected)
            << c.name << ", cut at " << i << " and " << j;
      }
    }
  }
}

TEST(DebugDoors, TheFramerKeepsTheRealLimitAtEveryReadBoundaryThatMatters) {
  const std::string before = "first\n";
  // Offsets into the line (past the lines before it) where one receive ends and the next begins.
  struct Split {
    const char* name;
    std::size_t at;  // SIZE_MAX: the newline alone in the next receive
  };
  const Split splits[] = {
      {"the line starting a read (the limit on a read's end)", 0},
      {"the line starting one byte into a read", 1},
      {"one byte before the limit", kLimit - 1},
      {"at the limit", kLimit},
      {"one past the limit", kLimit + 1},
      {"two past the limit", kLimit + 2},
      {"the newline alone in the next read", SIZE_MAX},
  };
  for (const LineCase& c : limit_cases(kLimit)) {
    const std::string stream = before + c.line + "after 1\nafter 2\n";
    const std::vector<std::string> expected = {"first", c.served, "after 1", "after 2"};
    for (const Split& split : splits) {
      const std::size_t at = before.size() + (split.at == SIZE_MAX ? c.line.size() - 1 : split.at);
      RequestFramer framer;
      EXPECT_EQ(shortened(frame(framer, cut(stream, {at}, kReadBytes))), shortened(expected))
          << c.name << ", " << split.name;
    }
  }
}

// The lines a whole stream holds, as a reader holding all of it at once would cut them.
std::vector<std::string> lines_of_whole(std::string_view stream, std::size_t limit) {
  std::vector<std::string> lines;
  for (std::size_t newline = stream.find('\n'); newline != std::string_view::npos; newline = stream.find('\n')) {
    const std::string_view request = request_line(stream.substr(0, newline));
    lines.emplace_back(request.size() > limit ? std::string(kRefused) : std::string(request));
    stream.remove_prefix(newline + 1);
  }
  // Refused before its end; a carriage return at the end may still be followed by its newline.
  if (request_line(stream).size() > limit) lines.emplace_back(kRefused);
  return lines;
}

// Random streams of line ends, carriage returns and text under small limits, cut at random.
TEST(DebugDoors, TheFramerCutsRandomStreamsInRandomPiecesAsTheWholeStreamReads) {
  constexpr int kStreams = 3'000;
  constexpr std::size_t kMaxStreamBytes = 64;
  constexpr std::size_t kMaxLimit = 12;
  constexpr char kAlphabet[] = {'a', 'b', '\r', '\n', '\n'};
  std::mt19937 random(20240611);
  for (int n = 0; n < kStreams; ++n) {
    const std::size_t limit = 1 + random() % kMaxLimit;
    std::string stream(random() % kMaxStreamBytes, ' ');
    for (char& byte : stream) byte = kAlphabet[random() % sizeof kAlphabet];
    std::vector<std::size_t> cuts(random() % 6);
    for (std::size_t& at : cuts) at = stream.empty() ? 0 : random() % stream.size();
    std::sort(cuts.begin(), cuts.end());
    RequestFramer framer(limit);
    ASSERT_EQ(frame(framer, cut(stream, cuts, 1 + random() % kMaxStreamBytes)), lines_of_whole(stream, limit))
        << "stream " << n << ", limit " << limit;
  }
}

// ---- The server through its socket. ----

// A line holding the ping request, padded with blanks to line_bytes before its line end.
std::string padded_ping(std::size_t line_bytes, std::string_view line_end) {
  std::string line = "\"ping\"";
  line.resize(line_bytes, ' ');
  return line.append(line_end);
}

TEST(DebugDoors, ALineOfTheLimitIsServedAndOneOverRefusedWhereverTheSendsCutIt) {
  struct SendCase {
    const char* name;
    std::size_t line_bytes;  // before the newline
    std::size_t cut_at;      // the second send starts here; 0: one send
    bool served;
    const char* line_end = "\n";
  };
  const SendCase cases[] = {
      {"limit in one send (the limit on a read's end)", kLimit, 0, true},
      {"limit, the newline alone in the next send", kLimit, kLimit, true},
      {"limit, cut one byte before it", kLimit, kLimit - 1, true},
      {"limit, cut on a read boundary", kLimit, kLimit - kReadBytes, true},
      {"one over in one send", kLimit + 1, 0, false},
      {"one over, cut one byte before the limit", kLimit + 1, kLimit - 1, false},
      {"one over, cut at the limit", kLimit + 1, kLimit, false},
      {"one over, the newline alone in the next send", kLimit + 1, kLimit + 1, false},
      {"one over, cut on a read boundary", kLimit + 1, kLimit - kReadBytes, false},
      {"limit with CRLF in one send", kLimit, 0, true, "\r\n"},
      {"limit with CRLF, the line end alone in the next send", kLimit, kLimit, true, "\r\n"},
      {"limit with CRLF, the newline alone in the next send", kLimit, kLimit + 1, true, "\r\n"},
      {"one over with CRLF in one send", kLimit + 1, 0, false, "\r\n"},
      {"one over with CRLF, the newline alone in the next send", kLimit + 1, kLimit + 2, false, "\r\n"},
  };
  ServerThread server({});
  for (const SendCase& c : cases) {
    const std::string line = padded_ping(c.line_bytes, c.line_end);
    const std::string_view bytes = line;
    TestClient client(server.port());
    ASSERT_TRUE(client.connected()) << c.name;
    if (c.cut_at == 0) {
      ASSERT_TRUE(client.send(bytes)) << c.name;
    } else {
      ASSERT_TRUE(client.send(bytes.substr(0, c.cut_at))) << c.name;
      std::this_thread::sleep_for(kBetweenSends);
      ASSERT_TRUE(client.send(bytes.substr(c.cut_at))) << c.name;
    }
    EXPECT_EQ(client.read_line().value_or("<none>"), c.served ? kPong : kTooLong) << c.name;
    if (c.served) {
      EXPECT_EQ(client.request("ping").value_or("<none>"), kPong) << c.name << ": the connection goes on";
    } else {
      EXPECT_TRUE(client.closed_by_server()) << c.name;
    }
  }
}

TEST(DebugDoors, ARefusedLineIsAnsweredInItsPlaceAndEveryLaterRequestWithItsOwnReply) {
  const std::string over(kLimit + 100, 'x');
  struct PipelineCase {
    const char* name;
    std::vector<std::string> sends;  // with a pause between
  };
  // Requests before the refused line are answered in order; the refusal ends the connection, so
  // neither the rest of the refused line nor the requests after it are answered there.
  const PipelineCase cases[] = {
      {"all in one send", {"before 1\nbefore 2\n" + over + "\nafter 1\nafter 2\n"}},
      {"the newline and later requests in the next send",
       {"before 1\nbefore 2\n" + over, "still the long line\nafter 1\nafter 2\n"}},
      {"the newline alone, then requests", {"before 1\nbefore 2\n" + over, "\n", "after 1\nafter 2\n"}},
  };
  ServerThread server(echo_context());
  for (const PipelineCase& c : cases) {
    {
      TestClient client(server.port());
      for (const std::string& piece : c.sends) {
        ASSERT_TRUE(client.send(piece)) << c.name;
        std::this_thread::sleep_for(kBetweenSends);
      }
      EXPECT_EQ(client.read_line().value_or("<none>"), "echo before 1") << c.name;
      EXPECT_EQ(client.read_line().value_or("<none>"), "echo before 2") << c.name;
      EXPECT_EQ(client.read_line().value_or("<none>"), kTooLong) << c.name;
      EXPECT_TRUE(client.closed_by_server()) << c.name;
      EXPECT_FALSE(client.read_line(0ms).has_value()) << c.name << ": nothing after the refusal";
    }
    // The next client's requests, asked one by one and then all in one send, each get their own.
    TestClient next(server.port());
    for (int i = 0; i < 5; ++i) {
      const std::string request = "request " + std::to_string(i);
      EXPECT_EQ(next.request(request).value_or("<none>"), "echo " + request) << c.name;
    }
    std::string batch;
    for (int i = 5; i < 10; ++i) batch += "request " + std::to_string(i) + "\n";
    ASSERT_TRUE(next.send(batch));
    for (int i = 5; i < 10; ++i) {
      EXPECT_EQ(next.read_line().value_or("<none>"), "echo request " + std::to_string(i)) << c.name;
    }
  }
}

TEST(DebugDoors, SixteenClientsWaitingOnAConnectedClientAreEachServedInTurn) {
  ServerThread server(echo_context());
  TestClient first(server.port());
  ASSERT_EQ(first.request("first").value_or("<none>"), "echo first");
  // Each waiting client connects and sends its request while the first one is still served.
  std::vector<std::unique_ptr<TestClient>> waiting;
  for (int i = 0; i < kWaitingClients; ++i) {
    waiting.push_back(std::make_unique<TestClient>());
    ASSERT_TRUE(waiting.back()->connect_to(server.port(), kConnectHangGuard)) << "client " << i << " was not let in";
    ASSERT_TRUE(waiting.back()->send("waiting " + std::to_string(i) + "\n"));
  }
  EXPECT_FALSE(waiting.front()->read_line(50ms).has_value()) << "served beside the connected client";
  first.close();
  // Accepted in the order they came: each is answered once the one before it has gone.
  for (int i = 0; i < kWaitingClients; ++i) {
    EXPECT_EQ(waiting[i]->read_line().value_or("<none>"), "echo waiting " + std::to_string(i));
    waiting[i]->close();
  }
}

}  // namespace
}  // namespace gbavantro::debug

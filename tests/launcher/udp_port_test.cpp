// UDP port probes against ports held on 127.0.0.1 (a wildcard bind on a held port fails), and
// endpoint texts. These tests share the 7777-7809 range: ctest runs them under one lock.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "launcher/online/launcher_udp_port.h"

namespace {

// Holds a UDP port on 127.0.0.1 for the test's life.
class Held {
 public:
  // The outcome goes into ok_ instead of failing the test, so each caller can skip when another
  // process owns the port. If socket() fails, the && stops before bind() and ok_ stays false.
  explicit Held(int port) : fd_(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Held() {
    // The check is on fd_ and not on ok_, because a failed bind still leaves a descriptor to
    // close.
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

TEST(UdpProbe, HeldPortsAreSkipped) {
  Held a(7777), b(7778), c(7779);
  if (!a.ok() || !b.ok() || !c.ok()) GTEST_SKIP() << "ports 7777-7779 are in use on this machine";
  EXPECT_EQ(launcher_udp_port_available(7778), 0);
  EXPECT_EQ(launcher_udp_port_available(0), 0);
  EXPECT_EQ(launcher_udp_port_available(65536), 0);
  // Zeros are accepted for the start and the count. The bounds fit a search of 32 ports from 7777
  // (7777 + 31 = 7808) that passes over the three held ones.
  const int free_port = launcher_udp_find_free_port(0, 0);
  EXPECT_GE(free_port, 7780);
  EXPECT_LE(free_port, 7808);
  char buffer[32];
  ASSERT_EQ(launcher_udp_prepare_guest_bind(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "0.0.0.0:7780");
  char small[15];
  std::memset(small, 'k', sizeof small);
  EXPECT_EQ(launcher_udp_prepare_guest_bind(small, sizeof small), -1);
  EXPECT_EQ(small[0], 'k');
  EXPECT_EQ(launcher_udp_prepare_guest_bind(nullptr, 64), -1);
}

TEST(UdpProbe, SearchStopsAtTheLastPort) {
  // Each Held has a single owner, so growth of the vector moves pointers and never copies a Held,
  // whose destructor would close the shared descriptor.
  std::vector<std::unique_ptr<Held>> held;
  for (int p = 65530; p <= 65535; ++p) {
    held.push_back(std::make_unique<Held>(p));
    if (!held.back()->ok()) GTEST_SKIP() << "port " << p << " is in use on this machine";
  }
  // 32 ports from 65530 would run past 65535; the search has to end there and report -1.
  EXPECT_EQ(launcher_udp_find_free_port(65530, 32), -1);
  held.pop_back();
  EXPECT_EQ(launcher_udp_find_free_port(65530, 32), 65535);
  // A count of 3 covers 65530 to 65532, all still held, so the free 65535 is out of reach.
  EXPECT_EQ(launcher_udp_find_free_port(65530, 3), -1);
}

// A text without a port in 1 to 65535 gives 7777, including a number too long for an int. The
// colons inside "[::1]" are not taken for the port's.
TEST(Endpoint, PortOfAText) {
  const struct {
    const char* text;
    int port;
  } cases[] = {{nullptr, 7777}, {"", 7777}, {"host", 7777}, {"host:", 7777}, {"host:70000", 7777},
               {"host:0", 7777}, {"[::1]:9000", 9000}, {"1.2.3.4:65535", 65535}, {"h:99999999999999999999", 7777}};
  for (const auto& c : cases) EXPECT_EQ(launcher_endpoint_port(c.text), c.port) << (c.text ? c.text : "null");
}

TEST(Endpoint, SetPort) {
  const struct {
    const char* before;
    std::size_t capacity;
    int port;
    int result;
    const char* after;
  } cases[] = {
      {"192.168.1.20:7777", 64, 9000, 0, "192.168.1.20:9000"},
      {":7777", 64, 9000, 0, "0.0.0.0:9000"},
      {"myhost", 64, 9000, 0, "myhost:9000"},
      {"h:1", 64, 0, -1, "h:1"},
      {"h:1", 64, 65536, -1, "h:1"},
      {"h:1", 3, 9000, -1, "h:1"},
      {"host:1", 8, 9000, -1, "host:90"},
  };
  // The buffer is larger than the capacity passed in, so the text can be compared after a refusal.
  // "host:9000" needs 10 bytes: with a capacity of 8 the call returns -1 but leaves the 7
  // characters that fit, "host:90". The other refusals keep the text as it was.
  for (const auto& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, "%s", c.before);
    EXPECT_EQ(launcher_endpoint_set_port(text, c.capacity, c.port), c.result) << c.before;
    EXPECT_STREQ(text, c.after) << c.before;
  }
  EXPECT_EQ(launcher_endpoint_set_port(nullptr, 64, 9000), -1);
}

}  // namespace

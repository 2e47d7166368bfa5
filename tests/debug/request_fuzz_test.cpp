// Request lines and socket tables are outside input: random lines made of the protocol's own
// pieces and stray bytes must always get one well-formed reply object, and random table text
// must never crash the peer lookup.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "debug/server/tcp_debug_server.h"
#include "debug/server/tcp_peer_check.h"
#include "debug/snapshot/support/test_machine.h"

namespace gbavantro::debug {
namespace {

// Both generators start from fixed seeds, so a failure comes back on the next run. The request
// lines share one machine and Context, so whatever one line changes is still there for the next.
constexpr int kLines = 4000;
constexpr int kTables = 2000;

// The word "emu_ has no closing quote, so the piece that follows becomes its tail.
// 18446744073709551615 is the largest 64-bit value. A piece is picked by index modulo the list
// size, so adding or moving one changes the lines the seed gives.
const std::vector<std::string> kPieces = {
    "\"ping\"", "\"run_frames\"", "\"frame\"", "\"step_inst\"", "\"step\"", "\"continue\"", "\"pause\"",
    "\"run_status\"", "\"read_oam\"", "\"read_pal\"", "\"read_vram\"", "\"read_iwram\"", "\"read_ewram\"",
    "\"read_io\"", "\"matrix_state\"", "\"m4a_dump\"", "\"m4a_detect\"", "\"set_keyinput\"", "\"set_break_pc\"",
    "\"symbol\"", "\"ppu_state\"", "\"screenshot\"", "\"audio_samples\"", "\"audio_cap\"", "\"audio_state\"",
    "\"audio_trace\"", "\"runtime_trace\"", "\"cyc_anchor\"", "\"irq_cap\"", "\"mmio_cap\"", "\"state_hash\"",
    "\"registers\"", "\"counters\"", "\"misses\"", "\"savestate_save\"", "\"fp_save\"", "\"savestate_load\"",
    "\"emu_", "\"addr\":", "\"len\":", "\"n\":", "\"value\":", "\"path\":", "\"max\":", "\"count\":", "\"start\":",
    "\"pc\":", "\"keyinput\":", "0x", "0X", "\"", "\\", ":", ",", " ", "\t", "{", "}", "-1", "4096", "99999999999",
    "0x3000000", "0x7000000", "1024", "0", "18446744073709551615", "\xC3", "\xFF", "\x01",
};

// Joins 0 to 11 parts, so an empty line is possible. About one part in five is a single byte of
// any value, NUL and newline included.
std::string random_line(std::mt19937& rng) {
  std::string line;
  const int parts = static_cast<int>(rng() % 12);
  for (int i = 0; i < parts; ++i) {
    if (rng() % 5 == 0) {
      line += static_cast<char>(rng() % 256);
    } else {
      line += kPieces[rng() % kPieces.size()];
    }
  }
  return line;
}

// Checks the shape without parsing the JSON. The size test must come first, because front() and
// back() are undefined on an empty string.
bool well_formed_reply(const std::string& reply) {
  if (reply.size() < 2 || reply.front() != '{' || reply.back() != '}') return false;
  if (reply.find("\"ok\":") == std::string::npos) return false;
  for (const char c : reply) {
    // Where char is signed, 0xC3 would be -61 and count as a control byte; the cast keeps it at
    // 195.
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

TEST(RequestFuzz, EveryLineGetsOneWellFormedReply) {
  testing::TestMachine machine;
  TcpDebugServer::Context ctx;
  ctx.bus = machine.bus.get();
  ctx.ppu = machine.ppu.get();
  ctx.arm = &g_cpu;
  ctx.step = [] { return true; };
  ctx.step_inst = [](std::string&) { return false; };
  // Echoes the path into the error, so stray bytes from the line reach the reply and have to come
  // out escaped there.
  ctx.savestate_save = [](const std::string& path, std::string& error) {
    error = "refused: " + path;
    return false;
  };
  ctx.savestate_load = ctx.savestate_save;
  ctx.fp_save = [](const std::string&, std::string&) { return 0u; };
  ctx.runtime_trace = [](RuntimeTraceEntry*, unsigned) { return 0u; };
  ctx.misses_query = [] { return std::string(R"({"ok":true})"); };
  ctx.run_status = [] { return std::string(R"({"ok":true,"run":"paused"})"); };

  std::mt19937 rng(29);
  std::string reply;
  for (int i = 0; i < kLines; ++i) {
    const std::string line = random_line(rng);
    bool quit = false;
    bool failed = false;
    TcpDebugServer::dispatch(ctx, line, reply, quit, failed);
    ASSERT_TRUE(well_formed_reply(reply)) << "line: " << line << "\nreply: " << reply.substr(0, 200);
  }
}

TEST(RequestFuzz, SocketTablesOfAnyShape) {
  std::mt19937 rng(1029);
  const std::string alphabet = "0123456789ABCDEFabcdef: \n\t\r-x";
  const TcpEndpoint peer{0x7F000001, 0x1234};
  const TcpEndpoint server{0x7F000001, 0x1F90};
  for (int i = 0; i < kTables; ++i) {
    // The first row names the same two endpoints as peer and server, its address bytes in reverse
    // order, so the random text lands in the fields after them.
    std::string table = "header\n   0: 0100007F:1234 0100007F:1F90 01 0:0 0:0 0 ";
    const int length = static_cast<int>(rng() % 200);
    // The alphabet holds a newline, so the tail can also start further rows. The result is
    // dropped: the test asks for no particular owner.
    for (int k = 0; k < length; ++k) table += alphabet[rng() % alphabet.size()];
    (void)find_socket_owner(table, rng() % 2 == 0, peer, server);
  }
}

}  // namespace
}  // namespace gbavantro::debug

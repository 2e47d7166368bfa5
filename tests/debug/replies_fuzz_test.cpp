// Every reply is JSON a strict reader accepts, whatever numbers a tool sends: random and extreme
// numbers (1e30, 1e308, 1e999, -0, 2^63, NaN as text, negative) go to every touch and inspection
// command through the router with the game runner's touch hook in front of it, and afterwards
// every page of the hub's histories still reads. Positions the hub cannot hold are refused at
// the request, before anything is recorded.
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "debug/server/tcp_debug_server.h"
#include "debug/snapshot/support/test_machine.h"
#include "host/touch/touch_hub.h"
#include "host/touch/touch_tcp_command.h"
#include "support/strict_json.h"

namespace gbavantro::debug {
namespace {

using testing::strict_json_error;

constexpr int kLines = 3000;
constexpr int kDrainEvery = 25;
// Small enough that a longer history takes several pages, so the step from one page to the next is
// tested too.
constexpr unsigned long long kPage = 97;

// Number texts as a tool might send them; the reader takes some, refuses others as syntax.
const std::vector<std::string> kNumbers = {
    "0",        "-0",         "-0.0",       "1",          "-1",         "3.5",        "1e30",
    "-1e30",    "1e38",       "3.4028235e38", "1e39",     "1E+39",      "1e308",      "-1e308",
    "1.7976931348623157e308", "1e309",      "1e999",      "-1e999",     "1e-400",     "4.9e-324",
    "9223372036854775807",    "9223372036854775808",      "-9223372036854775809",     "18446744073709551615",
    "18446744073709551616",   "1000000",    "-1000000",   "1000000.5",  "999999.99",  "4294967296",
    "NaN",      "nan",        "inf",        "-Infinity",  "\"NaN\"",    "\"1e999\"",  "\"0x10\"",
    "\"-1\"",   "\"9223372036854775808\"",  "null",       "true",       "[]",         "0x7fffffff",
};

// The last word is no known command. Its reply has to be valid JSON like the others.
const std::vector<std::string> kTouchCommands = {
    "touch_status",  "touch_events",         "touch_gestures",         "key_synth",  "touch_back",
    "touch_down",    "touch_move",           "touch_up",               "touch_cancel", "touch_tap",
    "touch_long_press", "touch_two_finger_tap", "touch_three_finger_tap", "touch_drag", "touch_script",
    "touch_nope",
};
// These are offered to every touch command, whether or not it takes them, so unexpected members
// are covered as well.
const std::vector<std::string> kTouchKeys = {"x",     "y",          "pointer",          "since",          "limit",
                                             "since_frame", "hold_frames", "frames_per_point", "hold_end_frames"};

// A command word with the numeric members it may be given. An empty list means the word is sent
// alone.
struct Inspection {
  const char* word;
  std::vector<const char*> keys;
};
const std::vector<Inspection> kInspections = {
    {"read_oam", {"addr", "len"}},     {"read_pal", {"addr", "len"}},    {"read_vram", {"addr", "len"}},
    {"read_iwram", {"addr", "len"}},   {"read_ewram", {"addr", "len"}},  {"read_io", {"addr", "len"}},
    {"matrix_state", {}},              {"m4a_dump", {}},                 {"m4a_detect", {}},
    {"ppu_state", {}},                 {"screenshot", {}},               {"audio_samples", {"max", "count", "samples"}},
    {"audio_cap", {"count", "max", "start"}}, {"audio_state", {}},       {"audio_trace", {"max", "count"}},
    {"runtime_trace", {"max", "count"}}, {"cyc_anchor", {"pc", "hits", "count", "max"}},
    {"irq_cap", {"count", "max"}},     {"mmio_cap", {"count", "max", "start"}}, {"state_hash", {}},
    {"registers", {}},                 {"counters", {}},                 {"symbol", {"addr"}},
    {"frame", {}},                     {"step_inst", {}},                {"step", {}},
    {"run_status", {}},                {"run_frames", {"n", "keyinput"}},
};

// The parts are views, often into temporary strings made in the call. Those live until the end of
// the full expression, by which time the text has been copied.
void append(std::string& text, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) text.append(part);
}

class Fuzz {
 public:
  // The fixed seed makes each run send the same lines, so a failing line can be reproduced. All
  // the methods draw from this one engine: adding or removing a single draw changes everything
  // generated after it.
  Fuzz() : rng_(50) {}

  std::string number() {
    // Two draws in three take a text from the table, and the rest build a number.
    if (rng_() % 3 != 0) return kNumbers[rng_() % kNumbers.size()];
    // A random decimal with a random exponent, sign and fraction.
    std::string text;
    if (rng_() % 2 == 0) text.push_back('-');
    text.append(std::to_string(rng_() % 100000));
    if (rng_() % 2 == 0) append(text, {".", std::to_string(rng_() % 1000)});
    // The remainder is made signed before 350 is taken off, since the unsigned subtraction would
    // wrap. Exponents run from -350 to 349, beyond what a double holds at both ends. A full result
    // might be -417.5e-12.
    if (rng_() % 2 == 0) append(text, {"e", std::to_string(static_cast<int>(rng_() % 700) - 350)});
    return text;
  }

  std::string point() {
    std::string text;
    // The elements of a braced list are evaluated from left to right, so the two numbers are drawn
    // in a fixed order and the sequence stays repeatable.
    append(text, {"[", number(), ",", number(), "]"});
    return text;
  }

  std::string touch_line() {
    const std::string& cmd = kTouchCommands[rng_() % kTouchCommands.size()];
    std::string line;
    append(line, {"{\"cmd\":\"", cmd, "\""});
    if (rng_() % 3 == 0) line.append(",\"space\":\"drawable\"");
    for (const std::string& key : kTouchKeys) {
      // Each member appears about half the time, so commands are met with arguments missing as
      // well as present.
      if (rng_() % 2 == 0) append(line, {",\"", key, "\":", number()});
    }
    if (cmd == "touch_drag") {
      // One point is always written, then up to four more, so a drag has one to five points.
      append(line, {",\"points\":[", point()});
      for (unsigned i = rng_() % 5; i > 0; --i) append(line, {",", point()});
      line.append("]");
    }
    if (cmd == "touch_script") {
      static const char* kPhases[] = {"down", "move", "up", "cancel"};
      line.append(",\"steps\":[");
      // Zero to four steps, so an empty script is sent too. Each step carries its frame, phase,
      // pointer and both coordinates, with only the phase drawn from valid words.
      for (unsigned i = 0, n = rng_() % 5; i < n; ++i) {
        append(line, {i == 0 ? "" : ",", "{\"f\":", number(), ",\"phase\":\"", kPhases[rng_() % 4],
                      "\",\"pointer\":", number(), ",\"x\":", number(), ",\"y\":", number(), "}"});
      }
      line.append("]");
    }
    return line.append("}");
  }

  std::string inspection_line() {
    const Inspection& c = kInspections[rng_() % kInspections.size()];
    std::string line;
    append(line, {"{\"cmd\":\"", c.word, "\""});
    for (const char* key : c.keys) {
      // Members are left out one time in four, which reaches the replies for missing arguments
      // while most lines get as far as the range checks.
      if (rng_() % 4 != 0) append(line, {",\"", key, "\":", number()});
    }
    return line.append("}");
  }

  // Lets the test choose the kind of line from the same sequence, so the seed covers that choice
  // too.
  std::mt19937& rng() { return rng_; }

 private:
  std::mt19937 rng_;
};

// The touch commands reach the process-wide hub: each case starts with a fresh one and leaves a
// fresh one behind.
struct Server {
  testing::TestMachine machine;
  TcpDebugServer::Context ctx;

  // The hub is reset before anything is sent, so counts and sequence numbers start afresh. Tests
  // fetch their reference to the hub after building this object. The step hooks report success
  // without running any guest code, since only the replies matter here.
  Server() {
    TouchHub::reset_instance_for_tests();
    ctx.bus = machine.bus.get();
    ctx.ppu = machine.ppu.get();
    ctx.arm = &g_cpu;
    ctx.frame = &machine.frame;
    ctx.step = [] { return true; };
    ctx.step_inst = [](std::string&) { return true; };
    ctx.runtime_trace = [](RuntimeTraceEntry*, unsigned) { return 0u; };
    ctx.run_status = [] { return std::string(R"({"ok":true,"run":"paused"})"); };
    // Offers the line to the touch commands, which lets touch and inspection lines share one entry
    // point.
    ctx.command_hook = [](const std::string& line, std::string& reply) { return touch_tcp_command(line, reply); };
  }

  ~Server() { TouchHub::reset_instance_for_tests(); }
  // The context holds pointers into this object's own machine, so a copy would point into the
  // original. The destructor also resets the shared hub, which must happen once per case.
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Goes through the dispatcher with the hook installed. Quit and failure flags are ignored, so a
  // run of thousands of lines goes on whatever a single one reports.
  std::string ask(const std::string& line) {
    std::string reply;
    bool quit = false;
    bool failed = false;
    TcpDebugServer::dispatch(ctx, line, reply, quit, failed);
    return reply;
  }
};

// Every page of both histories, paging forward by the last sequence number seen.
void expect_every_page_reads(Server& server) {
  for (const char* cmd : {"touch_events", "touch_gestures"}) {
    unsigned long long since = 0;
    // The bound ends the loop even if the sequence number stopped advancing.
    for (int pages = 0; pages < 200; ++pages) {
      std::string line;
      append(line, {"{\"cmd\":\"", cmd, "\",\"since\":", std::to_string(since), ",\"limit\":",
                    std::to_string(kPage), "}"});
      const std::string page = server.ask(line);
      // A fatal check in a helper returns from the helper only. The calling test carries on but is
      // still marked as failed.
      ASSERT_EQ(strict_json_error(page), "") << cmd << " after " << since << ": " << page.substr(0, 400);
      // The last record on the page gives the next starting point. A page without records ends the
      // walk.
      const std::size_t last = page.rfind("{\"seq\":");
      if (last == std::string::npos) break;
      // The searched text is seven characters long, so the digits begin right after it, and the
      // conversion stops at the comma that follows.
      since = std::stoull(page.substr(last + 7));
    }
  }
  for (const char* line : {R"({"cmd":"touch_status"})", R"({"cmd":"key_synth","limit":0})"}) {
    EXPECT_EQ(strict_json_error(server.ask(line)), "") << line;
  }
  // Read directly from the hub, since none of the commands sent here is relied on to return this
  // text.
  EXPECT_EQ(strict_json_error(TouchHub::instance().diagnostics_json()), "");
}

TEST(DebugReplies, RandomAndExtremeNumbersToEveryCommandGetStrictJson) {
  Server server;
  Fuzz fuzz;
  TouchHub& hub = TouchHub::instance();
  unsigned long long frame = 1;
  for (int i = 0; i < kLines; ++i) {
    // About one line in three inspects the machine and the others are touch commands.
    const std::string line = fuzz.rng()() % 3 == 0 ? fuzz.inspection_line() : fuzz.touch_line();
    const std::string reply = server.ask(line);
    ASSERT_EQ(strict_json_error(reply), "") << "line: " << line << "\nreply: " << reply.substr(0, 400);
    // The frame number rises by one with each drain, so scripts queued by earlier lines can play
    // between later requests and add to the histories.
    if (i % kDrainEvery == 0) hub.drain(frame++, static_cast<unsigned>(i) * 17u);  // play queued scripts
  }
  const std::string first = hub.events_json(0, 1);
  // Guards against a hollow pass: if every touch line were refused, the replies would be valid
  // JSON but the histories would hold nothing to page through.
  EXPECT_GT(std::stoull(first.substr(first.find("\"total\":") + 8)), 0u) << "the fuzz recorded no event";
  expect_every_page_reads(server);
}

TEST(DebugReplies, PositionsBeyondTheHubAreRefusedAndRecordNothing) {
  Server server;
  const std::string out_of_range = R"({"ok":false,"error":"coordinates must lie within -1000000..1000000"})";
  const std::string not_finite = R"({"ok":false,"error":"numbers must be finite"})";
  // The reply member is a reference to one of the two strings above, which therefore have to
  // outlive the table. The message depends on the number: 1e39 is finite as a double and only out
  // of range, while 1e999 overflows and is not finite. A drag is refused as a whole even when its
  // first point is good.
  const struct {
    const char* line;
    const std::string& reply;
  } refused[] = {
      {R"({"cmd":"touch_down","x":1e30,"y":1e30})", out_of_range},
      {R"({"cmd":"touch_down","x":1e39,"y":0})", out_of_range},
      {R"({"cmd":"touch_move","x":0,"y":-1000000.5})", out_of_range},
      {R"({"cmd":"touch_down","x":1e999,"y":0})", not_finite},
      {R"({"cmd":"touch_events","since":1e999})", not_finite},
      {R"({"cmd":"touch_tap","x":1e308,"y":1})", out_of_range},
      {R"({"cmd":"touch_three_finger_tap","x":-1e7,"y":1})", out_of_range},
      {R"({"cmd":"touch_drag","points":[[0,0],[1e30,0]]})", out_of_range},
      {R"({"cmd":"touch_script","steps":[{"phase":"down","x":0,"y":2e6}]})", out_of_range},
      {R"({"cmd":"touch_script","steps":[{"phase":"down","f":-1e999}]})", not_finite},
  };
  TouchHub& hub = TouchHub::instance();
  for (const auto& c : refused) EXPECT_EQ(server.ask(c.line), c.reply) << c.line;
  const std::string status = server.ask(R"({"cmd":"touch_status"})");
  // No script step is pending and no event is counted, so a refused drag or script left no part of
  // itself behind.
  EXPECT_NE(status.find("\"script_pending\":0,\"script_clock\":false,\"events\":0,"), std::string::npos) << status;

  // The limit itself, negative zero and integers past 64 bits are taken.
  const char* taken[] = {
      R"({"cmd":"touch_down","x":1000000,"y":-1000000,"pointer":9223372036854775808})",
      R"({"cmd":"touch_move","x":-0,"y":-0.0,"pointer":9223372036854775808})",
      R"({"cmd":"touch_up","x":-0,"y":999999.99,"pointer":-1})",
      R"({"cmd":"touch_tap","x":-1000000,"y":1000000,"hold_frames":1e30})",
  };
  for (const char* line : taken) EXPECT_EQ(strict_json_error(server.ask(line)), "") << line;
  // This limit is 2^64, one more than an unsigned 64-bit integer holds. The reply must still be a
  // valid page.
  const std::string page = server.ask(R"({"cmd":"touch_events","since":0,"limit":18446744073709551616})");
  EXPECT_EQ(strict_json_error(page), "") << page;
  // The first line taken, seen in the history: the pointer sent as 2^63 is recorded as -1, and the
  // view position 1000000 appears as 4000000 in dx and dy, four times as large.
  EXPECT_NE(page.find("\"pointer\":-1,\"phase\":\"down\",\"source\":\"tcp\",\"dx\":4000000.0,\"dy\":-4000000.0,"
                      "\"vx\":1000000.00,\"vy\":-1000000.00,\"in_view\":false}"),
            std::string::npos)
      << page;
  // The move was sent with -0 and -0.0. Both keep their sign, so the integer form is not turned
  // into plain zero on the way.
  EXPECT_NE(page.find("\"vx\":-0.00,\"vy\":-0.00"), std::string::npos) << page;
  EXPECT_EQ(hub.events_json(0, 0).find("inf"), std::string::npos);
}

// Positions recorded by any producer (the window's pump hands over whatever SDL reports) are
// written whole, and what is not a number is written as null: one such entry never spoils a page.
TEST(DebugReplies, ReportsStayJsonWhateverTheRecordedNumbers) {
  // A hub of its own instead of the process-wide one, so nothing needs resetting and the sequence
  // numbers depend only on this test.
  TouchHub hub;
  const float odd[] = {FLT_MAX, -FLT_MAX, 1e30f, std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -0.0f,
                       FLT_MIN};
  // Each value makes one event and one gesture, so a record's place in its history follows the
  // order of the list above.
  for (const float v : odd) {
    TouchEvent e;
    e.pointer = 4;
    e.phase = TouchPhase::kMove;  // never down: recorded, not recognised
    e.dx = e.dy = e.vx = e.vy = v;
    hub.submit(e);
    Gesture g;
    g.x = g.y = g.start_x = g.start_y = g.velocity_x = g.velocity_y = v;
    // Gestures are handed in directly, because the moves above never form one.
    hub.submit_gesture(g);
  }
  TouchPresentation p;
  p.px_per_mm = std::numeric_limits<float>::infinity();
  hub.set_presentation(p);
  // Each report is checked whole, and two pages are also read from the middle of the histories,
  // where the odd values lie.
  for (const std::string& text : {hub.events_json(0, 0), hub.gestures_json(0, 0), hub.status_json(),
                                  hub.diagnostics_json(), hub.events_json(3, 1), hub.gestures_json(7, 1)}) {
    EXPECT_EQ(strict_json_error(text), "") << text.substr(0, 600);
  }
  const std::string events = hub.events_json(0, 1);
  // The largest float is written with all 39 digits before the point, not with an exponent and not
  // cut short.
  EXPECT_NE(events.find("\"dx\":340282346638528859811704183484516925440.0,"), std::string::npos) << events;
  EXPECT_NE(hub.status_json().find("\"px_per_mm\":null,"), std::string::npos);
  // The page after sequence number 3 starts at the fourth value, positive infinity, so all four of
  // its coordinates must be null.
  EXPECT_NE(hub.events_json(3, 1).find("\"dx\":null,\"dy\":null,\"vx\":null,\"vy\":null,"), std::string::npos);
}

}  // namespace
}  // namespace gbavantro::debug

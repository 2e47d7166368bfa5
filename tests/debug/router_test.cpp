// The router against test Contexts: command order, the "not wired" and argument errors, the
// stepping commands, the status word, the state hash, state-file paths and symbol names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "armv4t/cpu_state.h"
#include "debug/server/tcp_debug_server.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/symbol_lookup.h"
#include "debug/snapshot/support/test_machine.h"

namespace gbavantro::debug {
namespace {

using Context = TcpDebugServer::Context;

struct Answer {
  std::string reply;
  bool quit = false;
  bool step_failed = false;
};

// The reply starts as "stale", so a dispatch that left the string alone or appended to it would
// fail the exact comparisons below.
Answer ask(const Context& ctx, std::string_view line) {
  Answer a;
  a.reply = "stale";
  TcpDebugServer::dispatch(ctx, line, a.reply, a.quit, a.step_failed);
  return a;
}

// The text goes in unescaped, so this suits messages without quotes, backslashes or control bytes.
// Expected replies that need escapes are written out in full.
std::string error_of(const char* text) { return std::string(R"({"ok":false,"error":")") + text + "\"}"; }

// Every callback reports which command reached it, so the order can be read off the reply.
Context tracing_context(std::vector<std::string>& calls) {
  // The two step callbacks hold a reference to calls, so the vector must outlive the returned
  // Context. The other two are told apart by their reply text.
  Context ctx;
  ctx.step = [&calls] { calls.push_back("step"); return true; };
  ctx.step_inst = [&calls](std::string&) { calls.push_back("step_inst"); return true; };
  ctx.misses_query = [] { return std::string(R"({"ok":true,"misses":0})"); };
  ctx.run_status = [] { return std::string(R"({"ok":true,"run":"custom"})"); };
  return ctx;
}

// The match is on text, not on the value of "cmd": a quoted word counts wherever it stands in the
// line. So a quit line whose "then" value is "ping" is answered as ping, and quit loses. Case
// matters, and a bare ping without quotes is accepted too.
TEST(DebugRouter, FirstQuotedWordInTableOrderWins) {
  std::vector<std::string> calls;
  Context ctx = tracing_context(calls);
  const struct {
    const char* line;
    const char* reply;
  } cases[] = {
      {"ping", R"({"ok":true,"who":"gbavantro_native"})"},
      {R"({"cmd":"ping"})", R"({"ok":true,"who":"gbavantro_native"})"},
      {"PING", R"({"ok":false,"error":"unknown command"})"},
      {"", R"({"ok":false,"error":"unknown command"})"},
      {"\"Ping\"", R"({"ok":false,"error":"unknown command"})"},
      // "frame" as an argument key does not beat an earlier word...
      {R"({"cmd":"run_frames","n":0,"frame":1})", R"({"ok":true,"frames":0,"frame":0})"},
      // ...but beats every later one, unless the line holds an "emu_ word.
      {R"({"cmd":"run_status","frame":1})", R"({"ok":true,"frame":0})"},
      {R"({"cmd":"emu_probe","frame":1,"x":"run_status"})", R"({"ok":true,"run":"custom"})"},
      {R"({"cmd":"misses","note":"run_status"})", R"({"ok":true,"run":"custom"})"},
      {R"({"cmd":"misses"})", R"({"ok":true,"misses":0})"},
      {R"({"cmd":"quit","then":"ping"})", R"({"ok":true,"who":"gbavantro_native"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(ask(ctx, c.line).reply, c.reply) << c.line;

  // Drops whatever the table above recorded, so that the comparison sees these three requests
  // alone.
  calls.clear();
  ask(ctx, R"({"cmd":"step_inst"})");
  ask(ctx, R"({"cmd":"step"})");
  // step_to_vblank ends in the same callback as step, which is why the expected list holds "step"
  // twice.
  ask(ctx, R"({"cmd":"step_to_vblank"})");
  EXPECT_EQ(calls, (std::vector<std::string>{"step_inst", "step", "step"}));
}

// The bare words also show which check comes first. set_keyinput lacks both a bus and a value and
// reports the bus, while set_break_pc needs no machine and so gets as far as its missing value.
TEST(DebugRouter, MissingCallbacksAndMachineAnswerTheirOwnErrors) {
  const Context empty;
  const struct {
    const char* line;
    std::string reply;
  } cases[] = {
      {R"("run_frames")", error_of("step callback not wired")},
      {R"("step")", error_of("step callback not wired")},
      {R"("step_inst")", error_of("step_inst callback not wired")},
      {R"("misses")", error_of("misses_query callback not wired")},
      {R"("savestate_save")", error_of("savestate_save callback not wired")},
      {R"("savestate_load")", error_of("savestate_load callback not wired")},
      {R"("fp_save")", error_of("fp_save callback not wired (insn fingerprinting unavailable)")},
      {R"("runtime_trace")", error_of("runtime trace unavailable")},
      {R"("registers")", error_of("cpu unavailable")},
      {R"("state_hash")", error_of("bus unavailable")},
      {R"("set_keyinput")", error_of("bus unavailable")},
      {R"("read_iwram")", error_of("bus unavailable")},
      {R"("read_io")", error_of("bus unavailable")},
      {R"("audio_state")", error_of("bus unavailable")},
      {R"("m4a_detect")", error_of("bus unavailable")},
      {R"("ppu_state")", error_of("ppu unavailable")},
      {R"("screenshot")", error_of("ppu unavailable")},
      {R"("set_break_pc")", error_of("missing value")},
      {R"("symbol")", error_of("missing addr")},
      {R"("cyc_anchor")", error_of("missing pc")},
      {R"("run_status")", R"({"ok":false,"error":"no run_status"})"},
      {R"("pause")", R"({"ok":true,"run":"paused"})"},
      {R"("continue")", R"({"ok":true,"run":"running"})"},
      {R"("resume")", R"({"ok":true,"run":"running"})"},
      {R"("frame")", R"({"ok":true,"frame":0})"},
      {R"("counters")",
       R"({"ok":true,"steps":0,"irq_entries":0,"swi_entries":0,"halt_steps":0,"vblank_irqs_raised":0,)"
       R"("cycles_elapsed":0,"last_step_cycles":0,"sync_frames":0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(ask(empty, c.line).reply, c.reply) << c.line;
  const Answer quit = ask(empty, R"("quit")");
  EXPECT_EQ(quit.reply, R"({"ok":true,"bye":true})");
  EXPECT_TRUE(quit.quit);
}

TEST(DebugRouter, RunFramesCountsFramesUntilTheFirstFailure) {
  testing::TestMachine machine;
  int calls = 0;
  Context ctx;
  ctx.bus = machine.bus.get();
  ctx.ppu = machine.ppu.get();
  // The frame counter goes up on the failing call too. With n 5, calls 1 and 2 succeed and call 3
  // fails, so the reply has 2 completed frames but frame number 3.
  ctx.step = [&] {
    ++calls;
    ++machine.ppu->frame_count;
    return calls < 3;
  };
  Answer a = ask(ctx, R"({"cmd":"run_frames","n":5})");
  EXPECT_EQ(a.reply, R"({"ok":false,"frames":2,"frame":3})");
  EXPECT_TRUE(a.step_failed);

  // A million steps bring calls from -2,000,000 to -1,000,000, still below 3, so each of them
  // succeeds.
  calls = -2'000'000;  // succeeds throughout
  // One million is the largest n accepted, and one more is refused below. The keyinput 0xFFFF is
  // cut to the ten key bits, 0x3FF.
  a = ask(ctx, R"({"cmd":"run_frames","n":1000000,"keyinput":"0xFFFF"})");
  EXPECT_TRUE(a.reply.starts_with(R"({"ok":true,"frames":1000000,"frame":)")) << a.reply;
  EXPECT_FALSE(a.step_failed);
  EXPECT_EQ(machine.bus->io.keys_physical, 0x3FF);
  EXPECT_EQ(ask(ctx, R"({"cmd":"run_frames","n":1000001})").reply, error_of("n too large"));
  EXPECT_EQ(ask(ctx, R"({"cmd":"run_frames"})").reply, error_of("missing n"));

  // The key value has to be written to the bus before the first frame. Without a bus the whole
  // command is refused, and the unchanged call count shows that no step ran first.
  ctx.bus = nullptr;
  const int before = calls;
  EXPECT_EQ(ask(ctx, R"({"cmd":"run_frames","n":2,"keyinput":5})").reply, error_of("bus unavailable"));
  EXPECT_EQ(calls, before) << "no frame runs after a refused keyinput";
}

TEST(DebugRouter, KeypadAndBreakAddress) {
  testing::TestMachine machine;
  Context ctx;
  ctx.bus = machine.bus.get();
  EXPECT_EQ(ask(ctx, R"({"cmd":"set_keyinput","value":1021})").reply, R"({"ok":true})");
  EXPECT_EQ(machine.bus->io.keys_physical, 1021);
  // 0xFC00 has bits 10 to 15 set and none of the ten key bits, so 0 is stored. The 1021 above fits
  // in ten bits and is kept as it is.
  EXPECT_EQ(ask(ctx, R"({"cmd":"set_keyinput","value":"0xFC00"})").reply, R"({"ok":true})");
  EXPECT_EQ(machine.bus->io.keys_physical, 0);
  EXPECT_EQ(ask(ctx, R"({"cmd":"set_keyinput"})").reply, error_of("missing value"));
  // 4429185024 is 2^32 + 0x08000000, so keeping the low 32 bits leaves 0x08000000.
  EXPECT_EQ(ask({}, R"({"cmd":"set_break_pc","value":4429185024})").reply, R"({"ok":true})");
  EXPECT_EQ(g_runtime_break_pc, 0x08000000u);
  // The break address is a global that outlives this test, so it is put back to 0 for the tests
  // that run after it.
  ask({}, R"({"cmd":"set_break_pc","value":0})");
  EXPECT_EQ(g_runtime_break_pc, 0u);
}

TEST(DebugRouter, RegistersComeFromArmElseFromTheInterpreterState) {
  armv4t::CPUState cpu{};
  for (std::uint32_t i = 0; i < 16; ++i) cpu.R[i] = 100 + i;
  cpu.cpsr.n = 1;
  cpu.cpsr.c = 1;
  cpu.cpsr.i = 1;
  cpu.cpsr.t = 1;
  cpu.cpsr.mode = ARM_MODE_IRQ;
  Context ctx;
  ctx.cpu = &cpu;
  // The separate flags are packed into one status word: n is bit 31, c bit 29, i bit 7 and t bit
  // 5, with the mode in the low bits. The flags left at zero add nothing.
  constexpr std::uint32_t kStatus = 0x80000000u | 0x20000000u | 0x80u | 0x20u | ARM_MODE_IRQ;
  std::string expected = R"({"ok":true)";
  for (int i = 0; i < 16; ++i) expected += ",\"r" + std::to_string(i) + "\":" + std::to_string(100 + i);
  expected += ",\"cpsr\":" + std::to_string(kStatus) + "}";
  EXPECT_EQ(ask(ctx, R"("registers")").reply, expected);

  // Both records are set from here on and arm wins: r15 is 0x08000100, or 134217984, and not the
  // 115 held in cpu.
  ArmCpuState arm{};
  arm.R[15] = 0x08000100;
  arm.cpsr = 0x6000001F;
  ctx.arm = &arm;
  const std::string with_arm = ask(ctx, R"("registers")").reply;
  EXPECT_NE(with_arm.find(R"("r15":134217984,"cpsr":1610612767})"), std::string::npos) << with_arm;

  // step_inst without any CPU record still steps and answers without registers.
  Context bare;
  // A step that returns false with no error text still gets the full reply, with ok false. The
  // refused step at the end of this test differs just in filling in the error.
  bare.step_inst = [](std::string&) { return false; };
  const Answer a = ask(bare, R"("step_inst")");
  EXPECT_EQ(a.reply, R"({"ok":false,"pc":0,"frame":0,"cycles":0,"cycles_elapsed":0})");
  EXPECT_TRUE(a.step_failed);
  ctx.step_inst = [](std::string&) { return true; };
  const std::string stepped = ask(ctx, R"("step_inst")").reply;
  // The first 42 characters stop inside the cycles key, so the cycle numbers after it are not
  // compared. The program counter is given as pc, and the register list ends at r14.
  EXPECT_EQ(stepped.substr(0, 42), R"({"ok":true,"pc":134217984,"frame":0,"cycle)");
  EXPECT_EQ(stepped.find("\"r15\""), std::string::npos);
  EXPECT_NE(stepped.find(R"("r14":0,"cpsr":1610612767})"), std::string::npos) << stepped;

  // A refused step (nothing ran: the guest runs freely) is an error like every other refusal,
  // with no registers of a machine it did not stop.
  ctx.step_inst = [](std::string& error) {
    error = "core not parked";
    return false;
  };
  const Answer refused = ask(ctx, R"("step_inst")");
  EXPECT_EQ(refused.reply, error_of("core not parked"));
  EXPECT_TRUE(refused.step_failed);
}

TEST(DebugRouter, StateHashOfAnAllZeroMachine) {
  testing::TestMachine machine;
  // The cycle count is a global that earlier tests may have moved, and the reply contains it, so
  // it must be zero for the fixed text to match.
  g_runtime_cycles = 0;
  Context ctx;
  ctx.bus = machine.bus.get();
  // pal and oam share one hash because both are 1 KB of zeros. These literals pin the hash itself,
  // so a change to the algorithm or to the regions it covers shows up here.
  const std::string expected =
      R"({"ok":true,"cycles":0,"iwram":"1d08ce74c4230383","ewram":"2469b722f7cd0383",)"
      R"("vram":"c6ba2821652f0383","pal":"c8a6259ce7a13383","oam":"c8a6259ce7a13383","hash":"9b95b1ea3136e144"})";
  EXPECT_EQ(ask(ctx, R"("state_hash")").reply, expected);
  // The second request must match the first: hashing leaves the machine as it was and carries
  // nothing over. One changed ewram byte is then enough to alter the reply.
  EXPECT_EQ(ask(ctx, R"("state_hash")").reply, expected);
  machine.bus->ewram[5] = 1;
  EXPECT_NE(ask(ctx, R"("state_hash")").reply, expected);
}

TEST(DebugRouter, StatePathsAreCheckedAndEchoedAsJson) {
  std::string seen;
  Context ctx;
  ctx.savestate_save = [&](const std::string& path, std::string&) { seen = path; return true; };
  ctx.savestate_load = [](const std::string& path, std::string& error) {
    error = "snapshot: cannot open for read: " + path;
    return false;
  };
  // The path is unescaped once for the callback and escaped again for the reply, so seen holds the
  // plain quote and backslash while the reply shows both escaped.
  EXPECT_EQ(ask(ctx, R"({"cmd":"savestate_save","path":"a\"b\\c.state"})").reply,
            R"({"ok":true,"saved":"a\"b\\c.state"})");
  EXPECT_EQ(seen, "a\"b\\c.state");
  EXPECT_EQ(ask(ctx, "{\"cmd\":\"savestate_save\",\"path\":\"t\x01\x1f.state\"}").reply,
            R"({"ok":true,"saved":"t\u0001\u001f.state"})");
  EXPECT_EQ(ask(ctx, R"({"cmd":"savestate_save","path":""})").reply, error_of("missing path"));
  EXPECT_EQ(ask(ctx, R"({"cmd":"savestate_save"})").reply, error_of("missing path"));
  seen.clear();
  // The length is given because the constructor from a plain literal would stop at the NUL. All 46
  // bytes have to arrive: read as a C string, this path would end at x.state and name another file
  // than the one requested.
  const std::string with_nul("{\"cmd\":\"savestate_save\",\"path\":\"x.state\0.png\"}", 46);
  EXPECT_EQ(ask(ctx, with_nul).reply, error_of("invalid path"));
  EXPECT_TRUE(seen.empty()) << "the callback is not called";
  EXPECT_EQ(ask(ctx, R"({"cmd":"savestate_load","path":"q\"x"})").reply,
            R"({"ok":false,"error":"snapshot: cannot open for read: q\"x"})");
  // A callback that fails without filling in the error gets a general message naming the command.
  ctx.savestate_save = [](const std::string&, std::string&) { return false; };
  EXPECT_EQ(ask(ctx, R"({"cmd":"savestate_save","path":"p"})").reply, error_of("savestate_save failed"));
}

TEST(DebugRouter, StateFilesSayTheyLeftTheGuestPausedWhereTheyPauseIt) {
  Context ctx;
  ctx.savestate_save = [](const std::string&, std::string&) { return true; };
  ctx.savestate_load = [](const std::string&, std::string&) { return true; };
  // With this flag set, a successful save or load adds "run":"paused" to its reply. A failed load
  // gives the plain error object without it.
  ctx.state_files_pause = true;
  EXPECT_EQ(ask(ctx, R"({"cmd":"savestate_save","path":"s"})").reply, R"({"ok":true,"saved":"s","run":"paused"})");
  EXPECT_EQ(ask(ctx, R"({"cmd":"savestate_load","path":"s"})").reply, R"({"ok":true,"pc":0,"frame":0,"run":"paused"})");
  ctx.savestate_load = [](const std::string&, std::string& error) {
    error = "snapshot: x";
    return false;
  };
  EXPECT_EQ(ask(ctx, R"({"cmd":"savestate_load","path":"s"})").reply, error_of("snapshot: x"));
}

// A fault met by a command is reported on its reply and ends the service; one that came while
// the guest ran freely ends it at the next request, which is then not served.
TEST(DebugRouter, AGuestFaultEndsTheServiceOnTheReplyThatMetIt) {
  std::string fault;
  int steps = 0;
  Context ctx;
  // The step raises the fault and fails in the same call, as a guest that dies in the middle of a
  // frame would. guest_fault is asked for the text, and an empty string means no fault.
  ctx.step = [&] {
    ++steps;
    fault = "runtime_irq: nesting \"depth\" 64";
    return false;
  };
  ctx.guest_fault = [&] { return fault; };

  Answer a = ask(ctx, R"({"cmd":"ping"})");
  EXPECT_FALSE(a.quit) << "no fault, no end";
  // The first step fails, so no frame is counted and two of the three never run. The fault is
  // added to this command's own reply, escaped, and quit is set.
  a = ask(ctx, R"({"cmd":"run_frames","n":3})");
  EXPECT_EQ(a.reply, R"({"ok":false,"frames":0,"frame":0,"guest_fault":"runtime_irq: nesting \"depth\" 64"})");
  EXPECT_TRUE(a.quit);
  EXPECT_EQ(steps, 1);

  // The fault text is still set, so this request is refused before it reaches the step callback
  // and steps stays at 1.
  a = ask(ctx, R"({"cmd":"step"})");
  EXPECT_EQ(a.reply, R"({"ok":false,"error":"the run ended on a guest fault",)"
                     R"("guest_fault":"runtime_irq: nesting \"depth\" 64"})");
  EXPECT_TRUE(a.quit);
  EXPECT_EQ(steps, 1) << "a faulted guest is not stepped again";
}

TEST(DebugRouter, AFaultAfterAnEmptyObjectReplyStillGivesValidJson) {
  Context ctx;
  std::string fault;
  // The hook answers with an empty object, so the fault becomes its first member. A comma in
  // front, as needed after other members, would give invalid JSON.
  ctx.command_hook = [&](const std::string&, std::string& reply) {
    fault = "guest fault";
    reply = "{}";
    return true;
  };
  ctx.guest_fault = [&] { return fault; };
  const Answer a = ask(ctx, R"({"cmd":"game_thing"})");
  EXPECT_EQ(a.reply, R"({"guest_fault":"guest fault"})");
  EXPECT_TRUE(a.quit);
}

TEST(DebugRouter, SymbolNamesAreWholeAndEscaped) {
  // 300 characters make a name cut to a smaller fixed buffer visible. long_name has to be
  // initialised before kCart, which takes its c_str().
  static const std::string long_name(300, 'f');
  static const GbaSymbolEntry kCart[] = {{0x08000100, 0x40, long_name.c_str()}};
  static const GbaSymbolEntry kData[] = {{0x02000000, 0x10, "table\"x"}};
  gba_symbol_register_cart(kCart, 1);
  gba_data_symbol_register_cart(kData, 1);
  // 0x08000104 lies 4 bytes into the 0x40-byte cart symbol, hence offset 4. The next address,
  // 33554434, is 0x02000002, 2 bytes into the data symbol. The table without a match answers null
  // with offset 0.
  EXPECT_EQ(ask({}, R"({"cmd":"symbol","addr":"0x08000104"})").reply,
            R"({"ok":true,"addr":134217988,"name":")" + long_name + R"(","offset":4,"data_name":null,"data_offset":0})");
  EXPECT_EQ(ask({}, R"({"cmd":"symbol","addr":33554434})").reply,
            R"({"ok":true,"addr":33554434,"name":null,"offset":0,"data_name":"table\"x","data_offset":2})");
  // The symbol tables are registered for the whole process, so they are emptied again before other
  // tests look up names.
  gba_symbol_register_cart(nullptr, 0);
  gba_data_symbol_register_cart(nullptr, 0);
}

TEST(DebugRouter, AMachineThatCannotBeReachedGivesAnErrorAndRunsNothing) {
  testing::TestMachine machine;
  Context ctx;
  ctx.bus = machine.bus.get();
  // Returns false without running the body, as when the machine cannot be held still. The key
  // register must then keep its 0x3FF although the request asked for 0.
  ctx.with_machine = [](const std::function<void()>&) { return false; };
  EXPECT_EQ(ask(ctx, R"({"cmd":"set_keyinput","value":0})").reply,
            error_of("core not parked (running/wedged) \xE2\x80\x94 pause first"));
  EXPECT_EQ(machine.bus->io.keys_physical, 0x3FF);
  int ran = 0;
  // The body has to run before this returns, because the reply is read as soon as dispatch is
  // done. The count shows that one command enters the machine once.
  ctx.with_machine = [&ran](const std::function<void()>& body) {
    ++ran;
    body();
    return true;
  };
  // The address is an offset here: 0 is answered with base 50331648, which is 0x03000000, the
  // start of IWRAM.
  EXPECT_EQ(ask(ctx, R"({"cmd":"read_iwram","addr":0,"len":1})").reply, R"({"ok":true,"base":50331648,"len":1,"data":"00"})");
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace gbavantro::debug

// Inspection, trace and audio commands on a test machine: windows of the memory dumps, live I/O
// reads, decoded video registers, the screenshot's two sources, the rings' counts and caps and
// the sound unit's replies.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "debug/server/tcp_debug_server.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/core/runtime_arm.h"
#include "debug/snapshot/support/test_machine.h"

namespace gbavantro::debug {
namespace {

using Context = TcpDebugServer::Context;

// Hands one request line straight to the dispatcher, with no socket or session, and returns the
// reply text. The line may be an object with a "cmd" key or just a quoted command word, and both
// forms are used below. The quit and failed flags are dropped, so these tests judge a command by
// its reply alone.
std::string ask(const Context& ctx, std::string_view line) {
  std::string reply;
  bool quit = false;
  bool failed = false;
  TcpDebugServer::dispatch(ctx, line, reply, quit, failed);
  return reply;
}

// Wires only the bus and the PPU into the context. A test whose command needs a hook, such as
// runtime_trace or with_machine, sets it itself. The context points into the machine, so the
// machine is declared first and outlives it.
class InspectCommands : public ::testing::Test {
 protected:
  InspectCommands() {
    ctx.bus = machine.bus.get();
    ctx.ppu = machine.ppu.get();
  }
  testing::TestMachine machine;
  Context ctx;
};

TEST_F(InspectCommands, MemoryDumpWindows) {
  // Fills the last 16 bytes of IWRAM, so a dump of 16 from 0x03007FF0 ends exactly at 0x03008000
  // and one of 17 runs a byte past it.
  for (std::size_t i = 0; i < 16; ++i) machine.bus->iwram[0x7FF0 + i] = static_cast<std::uint8_t>(0xA0 + i);
  machine.bus->iwram[0x10] = 0x5A;
  // An address below the region's base counts as an offset into it: 16 becomes 0x03000010, or
  // 50331664. The end is exclusive, so zero bytes at 0x02040000 are a valid empty dump while one
  // byte there is refused. Data comes in memory order: the key register with nothing pressed holds
  // 0x03FF and reads as "ff03".
  const struct {
    const char* line;
    const char* reply;
  } cases[] = {
      {R"({"cmd":"read_iwram","addr":"0x03007FF0","len":16})",
       R"({"ok":true,"base":50364400,"len":16,"data":"a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"})"},
      {R"({"cmd":"read_iwram","addr":"0x03007FF0","len":17})", R"({"ok":false,"error":"out of range"})"},
      {R"({"cmd":"read_iwram","addr":16,"len":1})", R"({"ok":true,"base":50331664,"len":1,"data":"5a"})"},
      {R"({"cmd":"read_ewram","addr":"0x02040000","len":0})", R"({"ok":true,"base":33816576,"len":0,"data":""})"},
      {R"({"cmd":"read_ewram","addr":"0x02040000","len":1})", R"({"ok":false,"error":"out of range"})"},
      {R"({"cmd":"read_iwram","addr":"0x03008000","len":1})", R"({"ok":false,"error":"out of range"})"},  // mirror
      {R"({"cmd":"read_oam","addr":0})", R"({"ok":false,"error":"missing addr/len"})"},
      {R"({"cmd":"read_pal","addr":"0x050003FE","len":2})", R"({"ok":true,"base":83887102,"len":2,"data":"0000"})"},
      {R"({"cmd":"read_io","addr":"0x040003FF","len":2})", R"({"ok":false,"error":"out of range"})"},
      {R"({"cmd":"read_io","addr":"0x04000130","len":2})", R"({"ok":true,"base":67109168,"len":2,"data":"ff03"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(ask(ctx, c.line), c.reply) << c.line;
  // The whole 96 KiB of VRAM in one reply. Only the length is compared: the envelope plus two hex
  // digits for each of the 98304 bytes, so a shortened dump would show.
  const std::string vram = ask(ctx, R"({"cmd":"read_vram","addr":0,"len":98304})");
  EXPECT_EQ(vram.size(), std::string(R"({"ok":true,"base":100663296,"len":98304,"data":""})").size() + 2 * 98304);
}

TEST_F(InspectCommands, VideoRegistersAndMapper) {
  machine.bus->io.store16(0x28, 0x5678);  // BG2X low half
  machine.bus->io.store16(0x2A, 0x0123);  // high half
  machine.bus->io.store16(0x4C, 0x1111);  // MOSAIC
  const std::string reply = ask(ctx, R"("ppu_state")");
  EXPECT_TRUE(reply.starts_with(R"({"ok":true,"frame":0,"dispcnt":)")) << reply;
  EXPECT_NE(reply.find(R"("bg0cnt":0,"bg0hofs":0,"bg0vofs":0,"bg1cnt":)"), std::string::npos) << reply;
  // The expected value is built from what the registers hold after the two stores. The check that
  // it exceeds 0xFFFF proves the high half is not zero, so a reply that left it out could not
  // match.
  const std::uint32_t bg2x = machine.bus->io.read16(0x28) | (std::uint32_t{machine.bus->io.read16(0x2A)} << 16);
  EXPECT_GT(bg2x, 0xFFFFu);
  EXPECT_NE(reply.find(",\"bg2x\":" + std::to_string(bg2x) + ","), std::string::npos) << reply;
  EXPECT_NE(reply.find(R"("mosaic":4369,"bldcnt":0,"bldalpha":0,"bldy":0})"), std::string::npos) << reply;

  // Pokes the last of the sixteen mapping slots directly. 0x1234 must come out as 4660 at the end
  // of the list, which shows the order and that no slot is skipped.
  machine.bus->matrix.pages[15] = 0x1234;
  machine.bus->matrix.remap_count = 3;
  const std::string matrix = ask(ctx, R"("matrix_state")");
  EXPECT_TRUE(matrix.starts_with(R"({"ok":true,"active":false,"command":0,"physical":0,"virtual":0,"size":)")) << matrix;
  EXPECT_TRUE(matrix.ends_with(R"("commands":3,"mappings":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,4660]})")) << matrix;
  EXPECT_EQ(ask(ctx, R"("m4a_detect")"), R"({"ok":true,"sigs":[]})");
}

TEST_F(InspectCommands, ScreenshotIsTheLatchedFrameElseAFreshRender) {
  // Forced blank renders white; the latched frame holds something else entirely.
  machine.bus->io.store16(0, 0x0080);
  const std::string rendered = ask(ctx, R"("screenshot")");
  const std::string prefix = R"({"ok":true,"w":240,"h":160,"data":")";
  ASSERT_TRUE(rendered.starts_with(prefix)) << rendered.substr(0, 60);
  // 240 x 160 pixels of three bytes make 115200 bytes, or 230400 hex digits. The last 2 is the
  // closing quote and brace.
  EXPECT_EQ(rendered.size(), prefix.size() + 2 * 240 * 160 * 3 + 2);
  EXPECT_EQ(rendered.substr(prefix.size(), 12), "ffffffffffff");

  // The display register still says forced blank, so a fresh render would give "ff" again. Reading
  // "12" therefore proves that the latched frame was used.
  machine.ppu->latched_frame.assign(240 * 160 * 3, 0x12);
  machine.ppu->frame_latched = true;
  const std::string latched = ask(ctx, R"("screenshot")");
  EXPECT_EQ(latched.substr(prefix.size(), 12), "121212121212");
}

TEST_F(InspectCommands, RingCountsDefaultsAndCaps) {
  // The flag is global to the process, so it is set here rather than relied on from an earlier
  // test.
  g_runtime_trace_enabled = 0;
  ctx.runtime_trace = [](RuntimeTraceEntry*, unsigned) { return 0u; };
  EXPECT_EQ(ask(ctx, R"("runtime_trace")"), R"({"ok":true,"enabled":false,"count":0,"entries":[]})");
  unsigned asked = 0;
  // Records the limit that reaches the hook. A 7 would mean count was taken, and 9000 that the cap
  // was not applied.
  ctx.runtime_trace = [&asked](RuntimeTraceEntry*, unsigned max) {
    asked = max;
    return 0u;
  };
  ask(ctx, R"({"cmd":"runtime_trace","count":7,"max":9000})");
  EXPECT_EQ(asked, 4096u) << "max wins over count, capped";

  const std::string irq = ask(ctx, R"({"cmd":"irq_cap","count":0,"max":5})");
  EXPECT_TRUE(irq.ends_with(R"(,"count":0,"entries":[]})")) << irq;
  const std::string anchor = ask(ctx, R"({"cmd":"cyc_anchor","pc":"0x08001234"})");
  EXPECT_TRUE(anchor.starts_with(R"({"ok":true,"pc":134222388,"armed":)")) << anchor;
  EXPECT_TRUE(anchor.ends_with(R"(,"count":0,"cyc":[]})")) << anchor;
  // The requested start comes back as "first" even though the ring holds nothing there.
  const std::string mmio = ask(ctx, R"({"cmd":"mmio_cap","start":50})");
  EXPECT_TRUE(mmio.ends_with(R"("first":50,"count":0,"entries":[]})")) << mmio;
}

TEST_F(InspectCommands, SoundUnitReplies) {
  // The exact numbers below need a freshly reset sound unit. The rate follows from the cycles per
  // sample: the 16777216 Hz clock divided by 512 gives 32768.
  machine.bus->audio.reset();
  const std::string state = ask(ctx, R"("audio_state")");
  EXPECT_TRUE(state.starts_with(R"({"ok":true,"rate":32768,"samples_generated":0,"soundbias":512,)"
                                R"("cycles_per_sample":512,"samples_per_event":2,)"))
      << state;
  EXPECT_NE(state.find(R"("fifo_a":{"write":0,"read":0,"count":0,"shift_word":0,"bytes_remaining":0,"samples":[0,0,)"),
            std::string::npos)
      << state;
  EXPECT_TRUE(state.ends_with(R"("dma2":{"next_source":0,"next_dest":0,"runs":0,"words":0}})")) << state;

  EXPECT_EQ(ask(ctx, R"({"cmd":"audio_samples","max":0})"),
            R"({"ok":true,"rate":32768,"count":0,"samples_generated":0,"data":""})");
  // The rate is a division by this field, so zero has to be answered with a rate of 0 instead of
  // being divided by. It is put back to 512 afterwards because the next reply is expected to
  // report 32768 again.
  machine.bus->audio.cycles_per_sample = 0;  // as a damaged state could leave it
  EXPECT_TRUE(ask(ctx, R"("audio_state")").starts_with(R"({"ok":true,"rate":0,)"));
  machine.bus->audio.cycles_per_sample = 512;
  // A start beyond the head, 99 against 0, gives empty channels and no error.
  EXPECT_EQ(ask(ctx, R"({"cmd":"audio_cap","start":99})"),
            R"({"ok":true,"rate":32768,"count":0,"first":99,"head":0,"oldest":0,"mixed":"","ch1":"","ch2":"",)"
            R"("ch3":"","ch4":"","direct_a":"","direct_b":""})");
  EXPECT_TRUE(ask(ctx, R"({"cmd":"audio_trace","max":5000})").ends_with(R"("entries":[]})"));
}

// The driver dump and the register read reach the machine only through with_machine, and what
// they read leaves it as it was: an EEPROM reply in the middle of a game's read does not move,
// a timer with uncounted cycles is not settled.
TEST_F(InspectCommands, DriverDumpAndRegisterReadsGoThroughTheMachineAndOnlyLook) {
  gba::GbaBus& bus = *machine.bus;
  // With 512 bytes the EEPROM takes a six-bit block address. The nine bits written next are the
  // read command 11, the address 000001 and a closing 0.
  bus.save.configure_eeprom(512);
  for (const std::uint16_t bit : {1, 1, 0, 0, 0, 0, 0, 1, 0}) bus.write16(0x0D000000, bit);  // read block 1
  // Takes four bits of the reply, which leaves the read index at 4. Any further read through this
  // window would move it on.
  for (int i = 0; i < 4; ++i) bus.read16(0x0D000000);
  const std::uint32_t info = 0x03001000;
  bus.iwram[0x7FF0] = 0x00;  // SoundInfo pointer at 0x03007FF0
  bus.iwram[0x7FF1] = 0x10;
  bus.iwram[0x7FF2] = 0x00;
  bus.iwram[0x7FF3] = 0x03;
  // The pointer's field lies at 0x1000 + 80 + 36 = 0x1074 in IWRAM, and its top byte is three
  // further on. A dump that followed this pointer with ordinary bus reads would use up bits of the
  // EEPROM reply.
  const std::uint32_t wave_field = (info & 0x7FFF) + 80 + 36;  // channel 0's wave pointer
  bus.iwram[wave_field + 3] = 0x0D;  // 0x0D000000: the EEPROM window
  bus.write16(0x04000102, 0x0080);  // TM0CNT_H: timer 0 counts every cycle
  bus.io.defer_timers(300);
  // Kept to compare after the register read. The check that it is not zero matters, since with
  // nothing deferred the later comparison would prove nothing.
  const std::uint32_t deferred = bus.io.timer_deferred;
  ASSERT_NE(deferred, 0u);

  // Returns false without running the body, as when the machine cannot be had. The command must
  // then report an error.
  ctx.with_machine = [](const std::function<void()>&) { return false; };
  EXPECT_EQ(ask(ctx, R"("m4a_dump")"),
            "{\"ok\":false,\"error\":\"core not parked (running/wedged) \xE2\x80\x94 pause first\"}");
  int ran = 0;
  ctx.with_machine = [&ran](const std::function<void()>& body) {
    ++ran;
    body();
    return true;
  };
  const std::string dump = ask(ctx, R"("m4a_dump")");
  EXPECT_TRUE(dump.starts_with(R"({"ok":true,"sound_info":50335744,)")) << dump;
  EXPECT_EQ(bus.save.eeprom_read_index, 4u) << "the game's next reply bit";
  const std::string timer = ask(ctx, R"({"cmd":"read_io","addr":"0x04000100","len":2})");
  // 300 is 0x012C, so the low byte 2c comes first. The reply includes the deferred cycles, while
  // the next check shows that they are still waiting.
  EXPECT_EQ(timer, R"({"ok":true,"base":67109120,"len":2,"data":"2c01"})") << "300 cycles counted, not applied";
  EXPECT_EQ(bus.io.timer_deferred, deferred);
  // One pass for the dump and one for the register read. The refused attempt went to the earlier
  // hook and is not counted.
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace gbavantro::debug

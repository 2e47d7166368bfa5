/*
 * Builds a machine around a ROM image, fills its components with seeded pseudo-random state, and
 * turns that state into byte vectors for comparison or loading. scramble() covers one machine,
 * while scramble_cpu() covers g_cpu and the call-return stack, which all machines share; a test
 * that wants both scrambled must call both. fingerprint() reads the two together, so a change to
 * the shared registers alters the fingerprint of every machine.
 */
#include "debug/snapshot/support/test_machine.h"

#include <array>
#include <random>

#include "debug/snapshot/snapshot_io.h"
#include "gba/audio/gba_audio_regs.h"
#include "gba/io/gba_io_regs.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {

namespace {

// Drawing from this list keeps a random CPSR from holding a mode number that does not exist.
constexpr std::array<std::uint32_t, 7> kModes = {ARM_MODE_USER,  ARM_MODE_FIQ,       ARM_MODE_IRQ,   ARM_MODE_SUPERVISOR,
                                                 ARM_MODE_ABORT, ARM_MODE_UNDEFINED, ARM_MODE_SYSTEM};
constexpr std::uint32_t kFlagBits = 0xF00000E0u;  // N Z C V, I F T
constexpr std::uint32_t kMaxScrambledDepth = 40;
constexpr std::uint32_t kScrambledCycles = 150'000;  // a little over half a frame
constexpr std::uint16_t kSoundMasterOn = 0x0080;
constexpr std::uint16_t kSoundAllChannelsFull = 0xFF77;
constexpr std::uint16_t kSquareDutyEnvelope = 0xF780;
constexpr std::uint16_t kSquareTrigger = 0x8400;
constexpr std::uint16_t kTimerStartPrescale64 = 0x0081;
constexpr std::uint16_t kDispcntModeAndLayers = 0x1F47;  // mode, BG0-3, sprites
constexpr std::uint16_t kInterruptSources = 0x3FFF;
constexpr std::uint16_t kSquareFrequencyMask = 0x07FF;
constexpr std::uint32_t kSramWriteStride = 64;

// Takes one draw per byte and keeps its low 8 bits, so changing an array's size shifts every value
// drawn after it.
template <typename Array>
void fill(Array& bytes, std::mt19937& rng) {
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
}

void put_cpu(debug::SnapshotWriter& w) {
  for (std::uint32_t r : g_cpu.R) w.u32(r);
  w.u32(g_cpu.cpsr);
  for (std::uint32_t r : g_cpu.r13_bank) w.u32(r);
  for (std::uint32_t r : g_cpu.r14_bank) w.u32(r);
  for (std::uint32_t r : g_cpu.spsr_bank) w.u32(r);
  for (std::uint32_t r : g_cpu.usr_r8_r12) w.u32(r);
  for (std::uint32_t r : g_cpu.fiq_r8_r12) w.u32(r);
  const std::uint32_t depth = runtime_call_stack_depth();
  // The depth goes ahead of the entries so that stacks of different lengths cannot run into the
  // data that follows and look alike.
  w.u32(depth);
  for (std::uint32_t i = 0; i < depth; ++i) w.u32(runtime_call_stack_data()[i]);
}

}  // namespace

TestMachine::TestMachine(std::vector<std::uint8_t> rom_image)
    : Machine(make_machine()), rom(std::move(rom_image)) {
  // Uses the member, because rom_image has been moved from by now.
  attach_rom(*bus, rom.data(), rom.size());
  bus->rtc.configure(rom.data(), rom.size());
}

// The context holds pointers into this machine, including its three counters, so it must not
// outlive the machine.
debug::SnapshotContext TestMachine::context(const char* rom_sha1, debug::ModStateRegistry* registry) {
  debug::SnapshotContext c;
  c.bus = bus.get();
  c.ppu = ppu.get();
  c.rom_sha1_hex = rom_sha1;
  c.meta_steps = &steps;
  c.meta_cycles = &cycles;
  c.meta_frame = &frame;
  c.mod_registry = registry;
  return c;
}

constexpr std::uint32_t kScrambledPcBase = 0x08000000;
// Keeps the offset inside the 32 MB ROM window and clears the low two bits: a draw of 0xDEADBEEF
// becomes 0x08ADBEEC. Word alignment suits both ARM and Thumb, whichever the random T bit selects.
constexpr std::uint32_t kScrambledPcMask = 0x01FFFFFC;

void scramble_cpu(std::uint32_t seed) {
  std::mt19937 rng(seed);
  for (std::uint32_t& r : g_cpu.R) r = rng();
  // A state's pc must lie in memory that holds code: somewhere in the cartridge ROM, aligned.
  g_cpu.R[15] = kScrambledPcBase | (g_cpu.R[15] & kScrambledPcMask);
  g_cpu.cpsr = (rng() & kFlagBits) | kModes[rng() % kModes.size()];
  for (std::uint32_t& r : g_cpu.r13_bank) r = rng();
  for (std::uint32_t& r : g_cpu.r14_bank) r = rng();
  for (std::uint32_t& r : g_cpu.spsr_bank) r = rng();
  for (std::uint32_t& r : g_cpu.usr_r8_r12) r = rng();
  for (std::uint32_t& r : g_cpu.fiq_r8_r12) r = rng();
  std::array<std::uint32_t, kMaxScrambledDepth> stack{};
  for (std::uint32_t& e : stack) e = rng() & ~1u;
  // The depth runs from 1 to 40 and is never zero: a draw of 85 gives 1 + 5 = 6 entries.
  runtime_call_stack_restore(stack.data(), 1 + rng() % kMaxScrambledDepth);
}

// Device registers are set through write16 and then ticked, so that timers and sound hold running
// internal state and not just register bytes. All values come from one generator, so adding or
// moving a draw changes everything after it.
void scramble(TestMachine& m, std::uint32_t seed) {
  std::mt19937 rng(seed);
  gba::GbaBus& bus = *m.bus;
  fill(bus.ewram, rng);
  fill(bus.iwram, rng);
  fill(bus.palette, rng);
  fill(bus.vram, rng);
  fill(bus.oam, rng);
  bus.unmapped_accesses = rng();

  gba::GbaIo& io = bus.io;
  io.write16(gba::io::DISPCNT, static_cast<std::uint16_t>(rng() & kDispcntModeAndLayers));
  io.write16(gba::io::IE, static_cast<std::uint16_t>(rng() & kInterruptSources));
  io.write16(gba::io::tm_cnt_l(1), static_cast<std::uint16_t>(rng()));
  // Starting a timer loads its counter from the reload value, so the reload is written first.
  io.write16(gba::io::tm_cnt_h(1), kTimerStartPrescale64);
  // The GBA ignores writes to the tone channel registers while the master bit is off, so it is
  // switched on before them.
  io.write16(gba::sound::SOUNDCNT_X_LO, kSoundMasterOn);
  io.write16(gba::sound::SOUNDCNT_L_LO, kSoundAllChannelsFull);
  io.write16(gba::sound::SOUND2CNT_L_LO, kSquareDutyEnvelope);
  io.write16(gba::sound::SOUND2CNT_H_LO, static_cast<std::uint16_t>(kSquareTrigger | (rng() & kSquareFrequencyMask)));
  io.tick_timers(kScrambledCycles);
  bus.audio.tick(kScrambledCycles);

  bus.save.configure_sram(gba::kSramSizeSmall);
  // Advances by 1 to 64 bytes at a time, which leaves unwritten bytes between the random ones.
  for (std::uint32_t i = 0; i < gba::kSramSizeSmall; i += 1 + rng() % kSramWriteStride) {
    bus.save.sram_write(i, static_cast<std::uint8_t>(rng()));
  }

  // Runs before the picture and frame_count are overwritten, since ticking may change them too.
  m.ppu->tick(kScrambledCycles, 0);
  fill(m.ppu->latched_frame, rng);
  m.ppu->frame_count = rng();
  m.steps = rng();
  m.cycles = rng();
  m.frame = rng();
}

std::vector<std::uint8_t> fingerprint(const TestMachine& m) {
  std::vector<std::uint8_t> out;
  fingerprint_into(m, out);
  return out;
}

// Borrows the storage of out for the writer and hands it back at the end; clear() keeps the
// capacity, so repeated calls avoid reallocating. The previous contents are lost. For a cartridge
// being run by CartRunner, publish_registers() must come first, as only g_cpu is read here.
void fingerprint_into(const TestMachine& m, std::vector<std::uint8_t>& out) {
  debug::SnapshotWriter w;
  w.buffer = std::move(out);
  w.buffer.clear();
  put_cpu(w);
  m.bus->serialize(w);
  m.bus->io.serialize(w);
  m.bus->audio.serialize(w);
  m.bus->save.serialize(w);
  m.ppu->serialize(w);
  w.bytes(m.ppu->latched_frame.data(), m.ppu->latched_frame.size());
  w.bytes(m.ppu->working_frame.data(), m.ppu->working_frame.size());
  w.u64(m.steps);
  w.u64(m.cycles);
  w.u64(m.frame);
  out = std::move(w.buffer);
}

// Returns an empty vector when the save fails, and the error text is dropped, so callers have to
// check for empty.
std::vector<std::uint8_t> saved_state(TestMachine& m, const char* rom_sha1) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!debug::save_state_bytes(&bytes, m.context(rom_sha1), &error)) bytes.clear();
  return bytes;
}

}  // namespace gbavantro::testing

/*
 * Interprets guest code one instruction at a time, advances sound, timers and picture by the
 * cycles each one took, and can hash memory and output after every frame. run_steps and run_frames
 * both loop over step(), which enters a ready interrupt, fetches at R15, executes, and passes the
 * cycle count to tick(). tick() sets vblank_seen_, the flag that ends a frame in run_frames. The
 * running registers live in cpu_, so publish_registers() has to precede a save and
 * adopt_registers() has to follow a load for g_cpu and cpu_ to agree.
 */
#include "debug/snapshot/support/cart_runner.h"

#include <algorithm>
#include <cstdio>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"
#include "gba/io/gba_io_regs.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {

namespace {

constexpr std::uint32_t kCartEntry = 0x08000000;
constexpr std::uint32_t kBiosEnd = 0x4000;
// The DISPSTAT enable bits sit at 3 to 5, while the matching request bits given to request_irq sit
// at 0 to 2, so the two sets are not interchangeable.
constexpr std::uint16_t kDispstatVblankIrq = 1u << 3;
constexpr std::uint16_t kDispstatHblankIrq = 1u << 4;
constexpr std::uint16_t kDispstatVcountIrq = 1u << 5;
constexpr unsigned kDispstatCompareShift = 8;
constexpr std::uint16_t kIrqVblank = 1u << 0;
constexpr std::uint16_t kIrqHblank = 1u << 1;
constexpr std::uint16_t kIrqVcount = 1u << 2;
constexpr int kTimedDmaVblank = 1;
constexpr int kTimedDmaHblank = 2;
constexpr std::uint32_t kArmBytes = 4;
constexpr std::uint32_t kThumbBytes = 2;
constexpr std::uint64_t kMaxStepsPerFrame = 2'000'000;
constexpr std::size_t kDrainChunk = 4096;
// Keys held depend on the frame number alone, so a replay from a state sees the same input.
constexpr std::uint16_t kAllReleased = 0x3FF;
// Key bits are active low. The shift binds before the mask, so frame 1 gives 0x9E37 >> 4 = 0x9E3,
// masked to 0xE3, and the result is 0x31C. The mask 0x0F3 leaves Select, Start and both shoulder
// buttons released on every frame.
std::uint16_t keys_for_frame(std::uint64_t frame) {
  return static_cast<std::uint16_t>(kAllReleased & ~((frame * 0x9E37u) >> 4 & 0x0F3));
}

}  // namespace

// XORs each byte in before multiplying, with the product wrapping at 64 bits. A size of zero
// returns the offset basis without touching data, so a null pointer is fine then.
std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size) {
  constexpr std::uint64_t kOffset = 0xCBF29CE484222325ull;
  constexpr std::uint64_t kPrime = 0x100000001B3ull;
  std::uint64_t h = kOffset;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * kPrime;
  return h;
}

CartRunner::CartRunner(TestMachine& machine, const gba::GbaBios& bios) : m_(machine) {
  m_.bus->bios = const_cast<gba::GbaBios*>(&bios);  // the bus only reads it
  m_.bus->save.configure_sram(gba::kSramSizeSmall);
}

// Resets the registers only; memory, devices and failure_ keep what they held.
void CartRunner::boot() {
  cpu_ = armv4t::CPUState{};
  cpu_.cpsr.mode = armv4t::kModeSystem;
  cpu_.R[15] = kCartEntry;
}

void CartRunner::publish_registers() const {
  for (int i = 0; i < 16; ++i) g_cpu.R[i] = cpu_.R[i];
  g_cpu.cpsr = armv4t::cpsr_pack(cpu_.cpsr);
  for (int b = 0; b < ARM_BANK_COUNT; ++b) {
    g_cpu.r13_bank[b] = cpu_.r13_bank[b];
    g_cpu.r14_bank[b] = cpu_.r14_bank[b];
    g_cpu.spsr_bank[b] = cpu_.spsr_bank[b];
  }
  for (int i = 0; i < ARM_FIQ_BANKED_COUNT; ++i) {
    g_cpu.usr_r8_r12[i] = cpu_.usr_r8_r12[i];
    g_cpu.fiq_r8_r12[i] = cpu_.fiq_r8_r12[i];
  }
  // cpu_ carries no call-return entries, so the process-wide stack is set to depth zero; entries
  // left there by earlier code would otherwise end up in the saved state.
  runtime_call_stack_restore(nullptr, 0);
}

void CartRunner::adopt_registers() {
  for (int i = 0; i < 16; ++i) cpu_.R[i] = g_cpu.R[i];
  armv4t::cpsr_unpack(cpu_.cpsr, g_cpu.cpsr);
  // thumb_state duplicates the T bit and must be refreshed after cpsr_unpack.
  cpu_.thumb_state = cpu_.cpsr.t != 0;
  for (int b = 0; b < ARM_BANK_COUNT; ++b) {
    cpu_.r13_bank[b] = g_cpu.r13_bank[b];
    cpu_.r14_bank[b] = g_cpu.r14_bank[b];
    cpu_.spsr_bank[b] = g_cpu.spsr_bank[b];
  }
  for (int i = 0; i < ARM_FIQ_BANKED_COUNT; ++i) {
    cpu_.usr_r8_r12[i] = g_cpu.usr_r8_r12[i];
    cpu_.fiq_r8_r12[i] = g_cpu.fiq_r8_r12[i];
  }
}

// Splits the cycles into slices that end at the nearest device event, so no slice runs past a
// sample, a timer event or a picture event. With 10 cycles to spend and a sample due in 6, the
// first slice is 6 long.
void CartRunner::tick(std::uint32_t cycles) {
  gba::GbaBus& bus = *m_.bus;
  gba::GbaIo& io = bus.io;
  gba::GbaPpu& ppu = *m_.ppu;
  cycles += io.dma_stolen_cycles;
  io.dma_stolen_cycles = 0;
  while (cycles != 0) {
    std::uint32_t step = std::min({cycles, bus.audio.cycles_until_next_sample(), io.cycles_until_next_timer_event(),
                                   ppu.cycles_until_next_event()});
    // An event due in zero cycles would give an empty slice and the loop would not advance. The
    // result still cannot exceed cycles, which is at least 1 here, so the subtraction below cannot
    // wrap.
    step = std::max(step, 1u);
    bus.audio.tick(step);
    io.tick_timers(step);
    const auto compare = static_cast<std::uint16_t>(io.dispstat() >> kDispstatCompareShift);
    const gba::PpuTickResult r = ppu.tick(step, compare);
    const std::uint16_t dispstat = io.dispstat();
    // The line is drawn before its HBlank DMA runs, so register changes made by that DMA show from
    // the next line on. Lines below the picture get neither, though the HBlank interrupt further
    // down is still raised for them.
    if (r.hblank_entered && r.hblank_line <= gba::kLastVisibleLine) {
      ppu.render_scanline(r.hblank_line, io.read16(gba::io::DISPCNT), io.regs.data(), bus.vram.data(),
                          bus.oam.data(), bus.palette.data());
      io.run_timed_dma(kTimedDmaHblank);
    }
    if (r.vblank_started) {
      ppu.mark_framebuffer_latched();
      vblank_seen_ = true;
      io.run_timed_dma(kTimedDmaVblank);
      if (dispstat & kDispstatVblankIrq) io.request_irq(kIrqVblank);
    }
    if (r.hblank_entered && (dispstat & kDispstatHblankIrq)) io.request_irq(kIrqHblank);
    if (r.vcount_matched && (dispstat & kDispstatVcountIrq)) io.request_irq(kIrqVcount);
    cycles -= step;
    // DMA started in this slice takes bus time that the devices must also see. With 4 cycles left
    // and 12 stolen, the loop continues with 16; clearing the counter keeps them from being
    // charged twice.
    cycles += io.dma_stolen_cycles;
    io.dma_stolen_cycles = 0;
  }
}

bool CartRunner::irq_ready() const {
  return m_.bus->io.irq_pending() && cpu_.cpsr.i == 0;
}

bool CartRunner::step() {
  gba::GbaBus& bus = *m_.bus;
  if (bus.io.halted) {
    // HALT ends when an enabled interrupt is requested, whatever IME says.
    if ((bus.io.ie() & bus.io.if_reg()) == 0) {
      // Jumps to the next picture or timer event instead of waiting cycle by cycle. Audio needs no
      // place in this minimum because tick() slices at samples itself.
      tick(std::max(1u, std::min(m_.ppu->cycles_until_next_event(), bus.io.cycles_until_next_timer_event())));
      return true;
    }
    bus.io.halted = false;
  }
  // Must come before pc is read, so that the fetch below uses the address the interrupt entry put
  // in R15. After a HALT with interrupts masked, execution simply goes on at the old R15.
  if (irq_ready()) armv4t::Interpreter::enter_irq(cpu_, cpu_.R[15]);

  const std::uint32_t pc = cpu_.R[15];
  const bool thumb = cpu_.cpsr.t != 0;
  // Set before the fetch, since both the fetch and the instruction's own reads go through this
  // bus.
  bus.bios_readable = pc < kBiosEnd;
  bus.cpu_pc = pc;
  bus.cpu_thumb = thumb;
  const armv4t::Instr instr =
      thumb ? armv4t::ThumbDecoder::decode(bus.read16(pc), pc) : armv4t::ArmDecoder::decode(bus.read32(pc), pc);
  std::uint32_t cycles = 1;
  const armv4t::StepResult result = armv4t::Interpreter::step(cpu_, bus, instr, &cycles);
  // A software interrupt ends the run just like an undefined instruction. The devices are not
  // ticked for the failing instruction, and the message gives the pc it was fetched from.
  if (result == armv4t::StepResult::Swi || result == armv4t::StepResult::Undefined ||
      result == armv4t::StepResult::NotImplemented) {
    char text[96];
    std::snprintf(text, sizeof text, "stopped at pc=0x%08X (step result %d)", pc, static_cast<int>(result));
    failure_ = text;
    return false;
  }
  cpu_.thumb_state = cpu_.cpsr.t != 0;
  tick(cycles);
  return true;
}

// Draining the audio consumes it, so a second call for the same frame would not see the same
// samples.
FrameRecord CartRunner::record_frame() {
  gba::GbaBus& bus = *m_.bus;
  FrameRecord r;
  r.frame = m_.ppu->frame_count;
  for (std::uint32_t v : cpu_.R) r.registers.push_back(v);
  r.registers.push_back(armv4t::cpsr_pack(cpu_.cpsr));
  r.ewram = fnv1a(bus.ewram.data(), bus.ewram.size());
  r.iwram = fnv1a(bus.iwram.data(), bus.iwram.size());
  r.vram = fnv1a(bus.vram.data(), bus.vram.size());
  r.palette = fnv1a(bus.palette.data(), bus.palette.size());
  r.oam = fnv1a(bus.oam.data(), bus.oam.size());
  r.io = fnv1a(bus.io.regs.data(), bus.io.regs.size());
  const std::vector<std::uint8_t> sram = bus.save.sram_bytes();
  r.sram = fnv1a(sram.data(), sram.size());
  r.picture = fnv1a(m_.ppu->latched_frame.data(), gba::kNativeFrameBytes);
  std::vector<std::int16_t> samples;
  std::vector<std::int16_t> chunk(kDrainChunk);
  // Reads until a drain returns zero; 10000 waiting samples would arrive as 4096, 4096 and 1808.
  for (std::uint64_t n; (n = bus.audio.drain_samples(chunk.data(), chunk.size())) != 0;) {
    samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
  }
  r.sample_count = samples.size();
  // Hashes the samples in host byte order, so sound hashes compare only between hosts of the same
  // endianness.
  r.sound = fnv1a(reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * sizeof(std::int16_t));
  return r;
}

bool CartRunner::run_steps(std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!step()) return false;
  }
  return true;
}

// Appends to records without clearing it, and frames completed before a failure stay there. Each
// frame ends on an instruction boundary, because the flag is tested only after step() has finished
// its whole tick.
bool CartRunner::run_frames(std::uint32_t count, std::vector<FrameRecord>* records) {
  for (std::uint32_t f = 0; f < count; ++f) {
    // Uses the machine's frame counter, not f, which restarts at zero on every call.
    m_.bus->io.set_keyinput(keys_for_frame(m_.ppu->frame_count));
    vblank_seen_ = false;
    std::uint64_t steps = 0;
    while (!vblank_seen_) {
      if (!step()) return false;
      if (++steps > kMaxStepsPerFrame) {
        failure_ = "no frame latched";
        return false;
      }
    }
    if (records != nullptr) records->push_back(record_frame());
  }
  return true;
}

}  // namespace gbavantro::testing

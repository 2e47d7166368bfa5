// The I/O register file at 0x04000000-0x040003FF with the state the hardware keeps behind the
// registers: interrupt controller, four DMA channels, four timers, keypad, serial port and
// HALT. The bus hands it every I/O access by offset. Most registers answer from the stored
// block; DISPSTAT and VCOUNT come live from the picture processor, sound registers are passed
// to the sound unit, and the registers with side effects drive DMA, timers and the serial port.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "debug/snapshot/snapshot_io.h"
#include "gba/io/gba_io_regs.h"
#include "gba/bus/gba_mmio_capture.h"

namespace armv4t {
class Bus;
}

namespace gba {

class GbaAudio;
class GbaPpu;
class GbaSerialDevice;

class GbaIo {
 public:
  static constexpr std::size_t kSnapshotSize = 1169;  // "IO_0" payload

  GbaSerialDevice* serial = nullptr;
  GbaPpu* ppu = nullptr;
  armv4t::Bus* bus = nullptr;
  GbaAudio* audio = nullptr;
  std::array<std::uint8_t, io::kIoRegsSize> regs{};
  bool halted = false;
  std::uint16_t keys_physical = io::kKeyMask;
  std::uint16_t keys_synthesized = io::kKeyMask;
  std::uint64_t io_unhandled = 0;
  std::array<std::uint64_t, io::kDmaChannels> dma_runs{};
  std::array<std::uint64_t, io::kDmaChannels> dma_words{};
  std::array<std::uint16_t, io::kTimers> timer_reload{};
  std::array<std::uint16_t, io::kTimers> timer_counter{};
  std::array<std::uint16_t, io::kTimers> timer_control{};
  std::array<std::uint32_t, io::kTimers> timer_accum{};
  // The machine clock defers timer counting: cycles taken but not yet applied to the timers
  // (no timer overflows within them), and the cycles from now to the next overflow of a
  // prescaled timer (all ones when none runs). Every read or write of a timer register applies
  // the deferred cycles first; a saved state and the hash show them applied.
  std::uint32_t timer_deferred = 0;
  std::uint32_t timer_countdown = 0xFFFFFFFF;
  std::array<std::uint32_t, io::kDmaChannels> dma_next_source{};
  std::array<std::uint32_t, io::kDmaChannels> dma_next_dest{};
  bool sio_active = false;
  std::uint32_t sio_remaining = 0;
  std::uint32_t dma_stolen_cycles = 0;  // taken and zeroed by the runtime's cycle tick
  // On the display's clock (GbaPpu::elapsed_cycles): until when each channel still moves the
  // transfer it last started by HBlank, VBlank or a FIFO request. A loaded state frees them all.
  std::array<std::uint64_t, io::kDmaChannels> dma_busy_until{};

  GbaIo();
  ~GbaIo();
  GbaIo(const GbaIo&) = delete;
  GbaIo& operator=(const GbaIo&) = delete;

  // Register access by offset from 0x04000000.
  std::uint8_t read8(std::uint32_t offset);
  std::uint16_t read16(std::uint32_t offset);
  std::uint32_t read32(std::uint32_t offset);
  void write8(std::uint32_t offset, std::uint8_t value);
  void write16(std::uint32_t offset, std::uint16_t value);
  void write32(std::uint32_t offset, std::uint32_t value);

  // Register reads for reports and inspection, without side effects: the value a read would
  // give where reading changes nothing (DISPSTAT and VCOUNT live, timer counters with the
  // deferred cycles counted in), the stored image for the serial registers whatever partner is
  // plugged in, 0 past the block. No timer is settled, no partner asked, no access counted.
  std::uint8_t peek8(std::uint32_t offset) const;
  std::uint16_t peek16(std::uint32_t offset) const;
  std::uint32_t peek32(std::uint32_t offset) const;

  void warn_unhandled(std::uint32_t offset, std::uint32_t value, bool write, std::uint32_t width);

  std::uint64_t cosim_hash() const;
  std::size_t cosim_dump(char* buffer, std::size_t size) const;

  void serialize(gbavantro::debug::SnapshotWriter& writer) const;
  void deserialize(gbavantro::debug::SnapshotReader& reader);

  // DMA.
  std::uint32_t dma_transfer_cost(std::uint32_t source, std::uint32_t dest, bool wide,
                                  std::uint32_t count) const;
  void run_immediate_dma(int channel);
  void run_timed_dma(int mode);  // 1 at VBlank start, 2 at HBlank
  void run_sound_fifo_dma(int channel);

  // Interrupts, timers and keypad.
  void request_irq(std::uint16_t mask) { store16(io::IF, static_cast<std::uint16_t>(load16(io::IF) | mask)); }
  bool irq_pending() const { return halt_wake_due() && ime(); }
  // Halt ends on IE AND IF alone: IME and CPSR.I decide only whether the interrupt is taken.
  bool halt_wake_due() const { return (load16(io::IE) & load16(io::IF)) != 0; }
  std::uint16_t ie() const { return load16(io::IE); }
  std::uint16_t if_reg() const { return load16(io::IF); }
  bool ime() const { return (load16(io::IME) & 1u) != 0; }
  std::uint16_t dispstat() const { return load16(io::DISPSTAT); }
  void set_keyinput(std::uint16_t keys);
  void set_synthesized_keyinput(std::uint16_t keys);
  // Counts cycles (and any deferred ones) on the timers at once, overflows included.
  void tick_timers(std::uint32_t cycles);
  // Cycles to the next overflow of a prescaled timer, all ones when none runs. Every change of
  // timer state measures it again and the clock counts it down, so asking costs nothing.
  std::uint32_t cycles_until_next_timer_event() const { return timer_countdown; }
  // The machine clock's timer step: counts nothing until a timer overflows or is looked at.
  void defer_timers(std::uint32_t cycles) {
    if (cycles < timer_countdown) {
      if (timer_countdown != 0xFFFFFFFF) {
        timer_countdown -= cycles;
        timer_deferred += cycles;
      }
      return;
    }
    tick_timers(cycles);
  }
  // The device clock's name for the same countdown.
  std::uint32_t next_timer_event() const { return timer_countdown; }
  void settle_timers() {
    if (timer_deferred != 0) tick_timers(0);
  }
  // The timer counters, prescaler remainders and register image with the deferred cycles
  // applied, without applying them.
  void settled_timer_view(std::array<std::uint16_t, io::kTimers>& counter,
                          std::array<std::uint32_t, io::kTimers>& accum,
                          std::array<std::uint8_t, io::kIoRegsSize>* image) const;

  // Serial port.
  void set_serial_device(GbaSerialDevice* device);
  // The device clock asks at every step; with no partner and no transfer running the answer is
  // inline.
  void tick_sio(std::uint32_t cycles) {
    if (serial != nullptr || sio_active) advance_sio(cycles);
  }
  std::uint32_t cycles_until_next_sio_event() const {
    return serial == nullptr && !sio_active ? 0xFFFFFFFF : sio_event_distance();
  }

  // The stored little-endian register image, without side effects.
  std::uint16_t load16(std::uint32_t offset) const {
    return static_cast<std::uint16_t>(regs[offset] | (regs[offset + 1] << 8));
  }
  std::uint32_t load32(std::uint32_t offset) const {
    return load16(offset) | (static_cast<std::uint32_t>(load16(offset + 2)) << 16);
  }
  void store16(std::uint32_t offset, std::uint16_t value) {
    regs[offset] = static_cast<std::uint8_t>(value);
    regs[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void store32(std::uint32_t offset, std::uint32_t value) {
    store16(offset, static_cast<std::uint16_t>(value));
    store16(offset + 2, static_cast<std::uint16_t>(value >> 16));
  }

 private:
  std::uint16_t read16_live(std::uint32_t offset);
  std::uint16_t live_dispstat() const;  // needs ppu
  std::uint8_t settled_timer_byte(std::uint32_t offset) const;
  std::uint16_t settled_timer_counter(std::uint32_t offset) const;
  void write16_body(std::uint32_t offset, std::uint16_t value);
  void note_affine_write(std::uint32_t offset);
  void check_keypad_irq();  // KEYCNT's condition against the keys held now
  void write_timer16(std::uint32_t offset, std::uint16_t value);
  std::uint32_t measure_timer_countdown() const;
  void refresh_timer_countdown() { timer_countdown = measure_timer_countdown(); }
  void write_dma_control(int channel, std::uint16_t value);
  bool book_dma_transfer(int channel, std::uint32_t cost);
  void write_siocnt(std::uint16_t value);
  void advance_sio(std::uint32_t cycles);
  std::uint32_t sio_event_distance() const;
  void advance_timer(int timer, std::uint64_t steps, std::array<std::uint64_t, io::kTimers>& overflows);
  void deliver_timer_overflow_to_sound(int timer);
  void detach_serial_device();
};

// The unhandled-access warnings are given once per distinct access and process, up to a limit;
// this forgets the ones given, for tests that run many cases in one process.
void forget_unhandled_io_warnings_for_tests();

}  // namespace gba

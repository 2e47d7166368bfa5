// The four DMA channels. A transfer runs to completion inside one call, unit by unit through
// the bus, so every unit sees the full memory map. The processor does not advance meanwhile;
// the transfer's price goes to dma_stolen_cycles, which the runtime charges to its clock.
//
// A transfer started by the display or a sound FIFO keeps its channel busy for the cycles it
// costs: the HBlanks, VBlanks and FIFO requests those cycles span find the channel still moving
// and start nothing. Without that, one long HBlank transfer would start itself again at every
// line its own stolen cycles cover, each start stealing more, and the clock would never catch
// up. Booked in priority order on the one unit the channels share, the transfers of all
// channels together never cost more cycles than pass (plus one transfer each), so moving them
// costs host time in proportion to guest time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "armv4t/bus.h"
#include "gba/io/gba_io.h"
#include "gba/ppu/gba_ppu.h"
#include "platform/env_switch.h"

namespace gba {

using namespace io;

namespace {

constexpr std::uint32_t kDefaultUnitsChannel0To2 = 0x4000;  // CNT_L of 0 on channels 0-2
constexpr std::uint32_t kDefaultUnitsChannel3 = 0x10000;    // CNT_L of 0 on channel 3
constexpr int kLastChannel = kDmaChannels - 1;
constexpr std::uint32_t kDmaSetupCycles = 2;
constexpr std::uint32_t kFifoRefillWords = 4;
constexpr std::uint32_t kWordBytes = 4;
constexpr std::uint32_t kHalfBytes = 2;
constexpr int kFifoChannelA = 1;
constexpr int kFifoChannelB = 2;
constexpr std::uint16_t kFifoDmaRequired = kDmaEnable | (kDmaTimingSpecial << kDmaTimingShift) | kDmaWide;

enum AddressControl : std::uint16_t { kIncrement = 0, kDecrement = 1, kFixed = 2, kIncrementReload = 3 };

enum class Kind { kImmediate, kTimed, kFifo };

std::uint16_t dest_control(std::uint16_t cnt_h) { return (cnt_h >> kDmaDestControlShift) & kDmaAddressControlMask; }
std::uint16_t source_control(std::uint16_t cnt_h) { return (cnt_h >> kDmaSourceControlShift) & kDmaAddressControlMask; }
std::uint16_t timing(std::uint16_t cnt_h) { return (cnt_h >> kDmaTimingShift) & kDmaTimingMask; }
std::uint32_t unit_bytes(std::uint16_t cnt_h) { return (cnt_h & kDmaWide) != 0 ? kWordBytes : kHalfBytes; }
std::uint32_t align_down(std::uint32_t address, std::uint32_t width) { return address & ~(width - 1); }

std::int64_t step_for(std::uint16_t control, std::uint32_t width) {
  switch (control) {
    case kDecrement: return -static_cast<std::int64_t>(width);
    case kFixed: return 0;
    default: return width;  // increment, and increment-with-reload
  }
}

// Source control 3 on a VBlank or HBlank transfer holds the source still.
std::int64_t source_step(Kind kind, std::uint16_t control, std::uint32_t width) {
  if (kind == Kind::kTimed && control == kIncrementReload) return 0;
  return step_for(control, width);
}

std::uint32_t advance(std::uint32_t address, std::int64_t step) {
  return static_cast<std::uint32_t>(address + static_cast<std::uint32_t>(step));
}

// GBAVANTRO_DMA_WATCH_ADDR: plain value, parsed with base-prefix detection; text that is not a
// number watches address 0.
std::optional<std::uint32_t> read_watch_address() {
  const std::optional<std::string> text = gbavantro::env::value("GBAVANTRO_DMA_WATCH_ADDR");
  if (!text) return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(text->c_str(), nullptr, 0));
}

const std::optional<std::uint32_t>& immediate_watch() {
  static const std::optional<std::uint32_t> watch = read_watch_address();
  return watch;
}

const std::optional<std::uint32_t>& timed_watch() {
  static const std::optional<std::uint32_t> watch = read_watch_address();
  return watch;
}

std::uint32_t unit_count(int channel, std::uint16_t cnt_l) {
  if (cnt_l != 0) return cnt_l;
  return channel == kLastChannel ? kDefaultUnitsChannel3 : kDefaultUnitsChannel0To2;
}

std::uint32_t move_unit(armv4t::Bus& bus, std::uint32_t source, std::uint32_t dest, std::uint32_t width) {
  if (width == kWordBytes) {
    const std::uint32_t value = bus.read32(source);
    bus.write32(dest, value);
    return value;
  }
  const std::uint16_t value = bus.read16(source);
  bus.write16(dest, value);
  return value;
}

std::uint32_t read_back(armv4t::Bus& bus, std::uint32_t address, std::uint32_t width) {
  return width == kWordBytes ? bus.read32(address) : bus.read16(address);
}

std::uint16_t dma_irq_bit(int channel) { return static_cast<std::uint16_t>(1u << (kIrqDma0Bit + channel)); }

}  // namespace

std::uint32_t GbaIo::dma_transfer_cost(std::uint32_t source, std::uint32_t dest, bool wide,
                                       std::uint32_t count) const {
  if (bus == nullptr || count == 0) return 0;
  // Priced from the starting addresses, as if every unit stayed in the same regions. With a
  // bus of one cycle per access this is 2 x count + 2.
  const auto size = static_cast<std::uint8_t>(wide ? kWordBytes : kHalfBytes);
  const std::uint32_t source_first = bus->access_cycles(source, size, false);
  const std::uint32_t source_next = bus->access_cycles(source, size, true);
  const std::uint32_t dest_first = bus->access_cycles(dest, size, false);
  const std::uint32_t dest_next = bus->access_cycles(dest, size, true);
  return kDmaSetupCycles + source_first + dest_first + (count - 1) * (source_next + dest_next);
}

bool GbaIo::book_dma_transfer(int channel, std::uint32_t cost) {
  if (ppu == nullptr) return true;  // no display clock to measure busy times on
  const std::uint64_t now = ppu->elapsed_cycles();
  if (now < dma_busy_until[channel]) return false;
  // The channels share one unit and channel 0 comes first: a transfer waits for the busy
  // channels above it and holds up the busy ones below it for as long as it runs.
  std::uint64_t start = now;
  for (int higher = 0; higher < channel; ++higher) start = std::max(start, dma_busy_until[higher]);
  dma_busy_until[channel] = start + cost;
  for (int lower = channel + 1; lower < kDmaChannels; ++lower) {
    if (dma_busy_until[lower] > now) dma_busy_until[lower] += cost;
  }
  return true;
}

void GbaIo::write_dma_control(int channel, std::uint16_t value) {
  const std::uint16_t before = load16(dma_cnt_h(channel));
  store16(dma_cnt_h(channel), value);
  if ((before & kDmaEnable) != 0 || (value & kDmaEnable) == 0) return;
  // The enable edge latches the internal addresses that timed and FIFO transfers continue from.
  dma_next_source[channel] = load32(dma_sad(channel)) & kDmaAddressMask;
  dma_next_dest[channel] = load32(dma_dad(channel)) & kDmaAddressMask;
  if (timing(value) == kDmaTimingImmediate) run_immediate_dma(channel);
}

void GbaIo::run_immediate_dma(int channel) {
  if (bus == nullptr) return;
  const std::uint16_t cnt_h = load16(dma_cnt_h(channel));
  const std::uint32_t width = unit_bytes(cnt_h);
  const std::uint32_t count = unit_count(channel, load16(dma_cnt_l(channel)));
  const std::uint32_t first_source = align_down(load32(dma_sad(channel)) & kDmaAddressMask, width);
  const std::uint32_t first_dest = align_down(load32(dma_dad(channel)) & kDmaAddressMask, width);
  const std::int64_t source_delta = source_step(Kind::kImmediate, source_control(cnt_h), width);
  const std::int64_t dest_delta = step_for(dest_control(cnt_h), width);
  const std::optional<std::uint32_t> watch = immediate_watch();

  dma_runs[channel] += 1;
  dma_words[channel] += count;
  std::uint32_t source = first_source;
  std::uint32_t dest = first_dest;
  for (std::uint32_t unit = 0; unit < count; ++unit) {
    move_unit(*bus, source, dest, width);
    if (watch && dest == *watch) {
      std::fprintf(stderr,
                   "[dma-watch] ch=%d dad=0x%08X (hit 0x%08X) src=0x%08X val=0x%08X size=%u word=%u/%u cnt_h=0x%04X\n",
                   channel, first_dest, dest, source, read_back(*bus, dest, width), width, unit, count, cnt_h);
    }
    source = advance(source, source_delta);
    dest = advance(dest, dest_delta);
  }
  dma_stolen_cycles += dma_transfer_cost(first_source, first_dest, width == kWordBytes, count);
  // An immediate transfer has nothing to repeat on: it ends disabled even with the repeat bit
  // set, so the next write of the enable bit is a start edge again.
  store16(dma_cnt_h(channel), static_cast<std::uint16_t>(load16(dma_cnt_h(channel)) & ~kDmaEnable));
  if ((cnt_h & kDmaIrqEnable) != 0) request_irq(dma_irq_bit(channel));
}

void GbaIo::run_timed_dma(int mode) {
  if (bus == nullptr) return;
  for (int channel = 0; channel < kDmaChannels; ++channel) {
    const std::uint16_t cnt_h = load16(dma_cnt_h(channel));
    if ((cnt_h & kDmaEnable) == 0 || timing(cnt_h) != mode) continue;
    const std::uint32_t width = unit_bytes(cnt_h);
    const std::uint32_t count = unit_count(channel, load16(dma_cnt_l(channel)));
    std::uint32_t source = align_down(dma_next_source[channel], width);
    std::uint32_t dest = align_down(dma_next_dest[channel], width);
    const std::int64_t source_delta = source_step(Kind::kTimed, source_control(cnt_h), width);
    const std::int64_t dest_delta = step_for(dest_control(cnt_h), width);
    const std::optional<std::uint32_t> watch = timed_watch();

    const std::uint32_t cost = dma_transfer_cost(source, dest, width == kWordBytes, count);
    if (!book_dma_transfer(channel, cost)) continue;
    dma_stolen_cycles += cost;
    for (std::uint32_t unit = 0; unit < count; ++unit) {
      move_unit(*bus, source, dest, width);
      if (watch && dest == *watch) {
        std::fprintf(stderr,
                     "[dma-watch:timed] mode=%d ch=%d dad=0x%08X src=0x%08X val=0x%08X size=%u word=%u/%u cnt_h=0x%04X\n",
                     mode, channel, dest, source, read_back(*bus, dest, width), width, unit, count, cnt_h);
      }
      source = advance(source, source_delta);
      dest = advance(dest, dest_delta);
    }
    dma_runs[channel] += 1;
    dma_words[channel] += count;
    dma_next_source[channel] = source;
    if ((cnt_h & kDmaRepeat) != 0) {
      dma_next_dest[channel] = dest_control(cnt_h) == kIncrementReload ? load32(dma_dad(channel)) & kDmaAddressMask : dest;
    } else {
      dma_next_dest[channel] = dest;
      store16(dma_cnt_h(channel), static_cast<std::uint16_t>(load16(dma_cnt_h(channel)) & ~kDmaEnable));
    }
    if ((cnt_h & kDmaIrqEnable) != 0) request_irq(dma_irq_bit(channel));
  }
}

void GbaIo::run_sound_fifo_dma(int channel) {
  if (bus == nullptr || (channel != kFifoChannelA && channel != kFifoChannelB)) return;
  const std::uint16_t cnt_h = load16(dma_cnt_h(channel));
  if ((cnt_h & kFifoDmaRequired) != kFifoDmaRequired) return;
  // An internal address of 0 means the channel was never latched: fall back to the registers.
  std::uint32_t source = dma_next_source[channel];
  if (source == 0) source = load32(dma_sad(channel)) & kDmaAddressMask;
  std::uint32_t dest = dma_next_dest[channel];
  if (dest == 0) dest = load32(dma_dad(channel)) & kDmaAddressMask;
  source = align_down(source, kWordBytes);
  dest = align_down(dest, kWordBytes);

  const std::uint32_t cost = dma_transfer_cost(source, dest, true, kFifoRefillWords);
  if (!book_dma_transfer(channel, cost)) return;
  dma_runs[channel] += 1;
  dma_words[channel] += kFifoRefillWords;
  dma_stolen_cycles += cost;
  // The FIFO port never moves, whatever the destination control says.
  const std::int64_t source_delta = source_step(Kind::kFifo, source_control(cnt_h), kWordBytes);
  for (std::uint32_t unit = 0; unit < kFifoRefillWords; ++unit) {
    bus->write32(dest, bus->read32(source));
    source = advance(source, source_delta);
  }
  dma_next_source[channel] = source;
  dma_next_dest[channel] = dest;
  if ((cnt_h & kDmaIrqEnable) != 0) request_irq(dma_irq_bit(channel));
}

}  // namespace gba

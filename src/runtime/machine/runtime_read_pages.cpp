// The page table and the access-cost table behind translated code's inline loads and cost
// lookups (runtime_fast.h), and the flag pointers its inline tick and yield check read.
//
// A read page maps 32 KiB of guest addresses straight onto host memory. It is opened only where
// the out-of-line read does nothing but copy bytes: work RAM (both mirrors) and cartridge ROM
// inside the image, never the EEPROM window or a ROM behind the large-ROM mapper or a read hook.
// The GPIO port's registers sit in the hole every reader of a page leaves out
// (RUNTIME_PAGE_HOLE_MASK). Pages point into the bus's own arrays, so
// writes (self-modifying code included) are seen at once; nothing needs to close a page except
// a change of machine, image or mapper, which forgets them all.
#include <algorithm>
#include <array>
#include <cstring>

#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {
namespace {

static_assert(RUNTIME_IO_IE == gba::io::IE && RUNTIME_IO_IF == gba::io::IF && RUNTIME_IO_IME == gba::io::IME,
              "the inline interrupt check reads these registers");

constexpr std::uint32_t kPageSize = RUNTIME_PAGE_MASK + 1;
constexpr std::uint32_t kTopByteShift = 24;
constexpr std::uint32_t kTopEwram = 0x02;
constexpr std::uint32_t kTopIwram = 0x03;
constexpr std::uint32_t kTopRomFirst = 0x08;
constexpr std::uint32_t kTopRomLastPaged = 0x0C;  // 0x0D may hold the EEPROM window
constexpr std::uint8_t kAccessSizes[2] = {2, 4};  // narrow (1 and 2 cost the same) and word

std::uint8_t g_access_cost[RUNTIME_ACCESS_COST_ROWS * RUNTIME_ACCESS_COST_COLUMNS];

// The page in which the image ends, completed past the image with what the cartridge bus returns
// there (its address lines: halfword n reads n, byte by byte the same values). Built for an image
// whose size is a multiple of 4, where no aligned read straddles the end.
constexpr std::uint32_t kWordBytes = 4;
std::array<std::uint8_t, kPageSize> g_tail_page{};
const std::uint8_t* g_tail_rom = nullptr;
std::uint64_t g_tail_offset = 0;
std::uint64_t g_tail_image = 0;

const std::uint8_t* tail_page(const gba::GbaBus& bus, std::uint64_t offset, std::uint64_t image) {
  if (image % kWordBytes != 0) return nullptr;
  if (g_tail_rom != bus.rom || g_tail_offset != offset || g_tail_image != image) {
    for (std::uint64_t i = 0; i < kPageSize; ++i) {
      const std::uint64_t at = offset + i;
      const std::uint64_t halfword_index = at >> 1;
      g_tail_page[i] = at < image ? bus.rom[at] : static_cast<std::uint8_t>((at & 1u) != 0 ? halfword_index >> 8
                                                                                          : halfword_index);
    }
    g_tail_rom = bus.rom;
    g_tail_offset = offset;
    g_tail_image = image;
  }
  return g_tail_page.data();
}

// Host memory for the page holding `address`, or null where the read is more than a copy.
const std::uint8_t* page_memory(const gba::GbaBus& bus, std::uint32_t address) {
  const std::uint32_t top = address >> kTopByteShift;
  if (top == kTopEwram) return bus.ewram.data() + ((address & gba::kEwramMask) & ~RUNTIME_PAGE_MASK);
  if (top == kTopIwram) return bus.iwram.data() + ((address & gba::kIwramMask) & ~RUNTIME_PAGE_MASK);
  if (top < kTopRomFirst || top > kTopRomLastPaged) return nullptr;
  const std::uint32_t offset = (address & gba::kRomMask) & ~RUNTIME_PAGE_MASK;
  if (bus.rom == nullptr || bus.matrix.enabled || g_rom_read16_override != nullptr ||
      g_rom_read32_override != nullptr) {
    return nullptr;
  }
  // Both the bus and the mapper bound reads by their own image size; the page must fit both.
  const std::uint64_t image = std::min(bus.rom_size, bus.matrix.rom_size);
  if (offset >= image) return nullptr;
  if (image - offset < kPageSize) return tail_page(bus, offset, image);
  return bus.rom + offset;
}

}  // namespace

void forget_read_pages() {
  std::memset(g_runtime_read_pages, 0, sizeof g_runtime_read_pages);
  g_tail_rom = nullptr;  // the image may have changed under the same pointer
}

void open_read_page(const gba::GbaBus& bus, std::uint32_t address) {
  if (address >= RUNTIME_PAGED_END) return;
  g_runtime_read_pages[address >> RUNTIME_PAGE_SHIFT] = page_memory(bus, address);
}

void publish_fast_paths(gba::GbaBus* bus) {
  forget_read_pages();
  g_runtime_tick_plain = false;
  if (bus == nullptr) {
    g_runtime_access_cost = nullptr;
    g_runtime_io_regs = nullptr;
    g_runtime_halt_flag = fast_state::shut_gate();
    g_runtime_bios_readable = fast_state::shut_gate();
    g_runtime_write_observer_slot = fast_state::shut_observer();
    return;
  }
  // The bus's wait states depend on the region, the width class and sequence only.
  for (std::uint32_t row = 0; row < RUNTIME_ACCESS_COST_ROWS; ++row) {
    for (std::uint32_t wide = 0; wide < 2; ++wide) {
      for (std::uint32_t nonsequential = 0; nonsequential < 2; ++nonsequential) {
        g_access_cost[row * RUNTIME_ACCESS_COST_COLUMNS + wide * 2 + nonsequential] = static_cast<std::uint8_t>(
            bus->gba::GbaBus::access_cycles(row << kTopByteShift, kAccessSizes[wide], nonsequential == 0));
      }
    }
  }
  g_runtime_access_cost = g_access_cost;
  g_runtime_io_regs = bus->io.regs.data();
  g_runtime_halt_flag = &bus->io.halted;
  g_runtime_bios_readable = &bus->bios_readable;
  g_runtime_write_observer_slot = &bus->write_observer;
}

}  // namespace gbavantro

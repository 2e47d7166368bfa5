/*
 * Gives translated guest code a machine simple enough to predict. Bus calls of the three widths go
 * through two templates, which share one bounds check over a single zero-initialised array. Cycle
 * costs are constants, while ticks and software interrupts land in global counters that a test can
 * read after the guest returns. Nothing here clears the memory or the counters, so expected values
 * count from process start.
 */
#include "machine_stand_in.h"

#include <cstring>

#include "runtime/core/runtime_arm.h"

namespace {

constexpr std::uint32_t kIwramBase = 0x03000000;
constexpr std::uint32_t kIwramSize = 0x8000;
constexpr std::uint32_t kWaitCycles = 1;
std::uint8_t g_iwram[kIwramSize];

// The whole access must fit: 4 bytes at 0x03007FFC pass, 4 bytes at 0x03007FFD get null.
// Subtracting size on the right avoids an address + size that could overflow.
std::uint8_t* iwram_at(std::uint32_t address, std::uint32_t size) {
  if (address < kIwramBase || address - kIwramBase > kIwramSize - size) return nullptr;
  return g_iwram + (address - kIwramBase);
}

template <typename T>
std::uint32_t read(std::uint32_t address) {
  T value = 0;
  if (const std::uint8_t* p = iwram_at(address, sizeof(T))) std::memcpy(&value, p, sizeof(T));
  return value;
}

template <typename T>
void write(std::uint32_t address, std::uint32_t value) {
  // Narrowing keeps the low bits, so 0x12345678 written as a byte stores 0x78.
  const T narrow = static_cast<T>(value);
  if (std::uint8_t* p = iwram_at(address, sizeof(T))) std::memcpy(p, &narrow, sizeof(T));
}

}  // namespace

extern "C" {

std::uint64_t g_stand_in_ticks = 0;
std::uint32_t g_stand_in_swi_count = 0;
std::uint32_t g_stand_in_last_swi = 0;

void runtime_tick(uint32_t cycles) { g_stand_in_ticks += cycles; }
bool runtime_should_yield(void) { return false; }
uint32_t runtime_mem_cycles(uint32_t, uint32_t, int) { return kWaitCycles; }
uint32_t runtime_mul_cycles(uint32_t, int, uint32_t base) { return base + kWaitCycles; }
void runtime_idle_backedge(uint32_t) {}
void runtime_irq(uint32_t) {}
void runtime_undefined_instruction(uint32_t) {}

void runtime_swi(uint32_t comment) {
  ++g_stand_in_swi_count;
  g_stand_in_last_swi = comment;
}

uint32_t bus_read_u8(uint32_t address) { return read<std::uint8_t>(address); }
uint32_t bus_read_u16(uint32_t address) { return read<std::uint16_t>(address); }
uint32_t bus_read_u32(uint32_t address) { return read<std::uint32_t>(address); }
void bus_write_u8(uint32_t address, uint32_t value) { write<std::uint8_t>(address, value); }
void bus_write_u16(uint32_t address, uint32_t value) { write<std::uint16_t>(address, value); }
void bus_write_u32(uint32_t address, uint32_t value) { write<std::uint32_t>(address, value); }

}  // extern "C"

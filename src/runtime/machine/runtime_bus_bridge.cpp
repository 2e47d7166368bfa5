// The bus functions every guest load and store of translated code goes through. Around the
// published bus they add what the runtime needs: the device catch-up before any I/O register
// access (so the register sees the machine at the current cycle), a fresh event horizon after
// an I/O write, the BIOS read-protection inputs, the disturbance counter of idle-loop elision,
// the last I/O read, the optional read override and tracing of high reads.
#include "runtime/machine/runtime_bus_bridge.h"

#include "armv4t/arm_ir.h"
#include "gba/bus/gba_bus.h"
#include "gba/bus/gba_guest_clock.h"
#include "gba/ppu/gba_ppu.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/diagnostics/pc_sampler.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {
namespace machine {

gba::GbaBus* g_active_bus = nullptr;
gba::GbaPpu* g_active_ppu = nullptr;
LastMmioRead g_last_mmio_read;

}  // namespace machine

namespace {

using machine::g_active_bus;
using machine::g_active_ppu;

constexpr std::uint32_t kBiosLast = 0x3FFFu;
constexpr std::uint32_t kTopByteShift = 24;
constexpr std::uint32_t kTopIo = 0x04;
constexpr std::uint32_t kTopEwram = 0x02;
constexpr std::uint32_t kTopIwram = 0x03;
constexpr std::uint32_t kTopRomFirst = 0x08;
constexpr std::uint32_t kTopRomLast = 0x0D;
constexpr std::uint32_t kRomWindowMask = 0x1FFFFFFu;
// Cartridge GPIO registers and their neighbours: reads there can change with device state.
constexpr std::uint32_t kGpioWindowFirst = 0xC0;
constexpr std::uint32_t kGpioWindowSize = 0x0C;
constexpr std::uint32_t kHighReadFirst = 0x0E000000u;

inline bool io_catch_up_allowed() { return !machine::g_session_execution && g_runtime_shadow_tick == 0; }

inline void store_bios_inputs(gba::GbaBus* bus) {
  const std::uint32_t pc = g_cpu.R[15];
  bus->cpu_pc = pc;
  bus->bios_readable = pc <= kBiosLast;
  bus->cpu_thumb = (g_cpu.cpsr & CPSR_T_BIT) != 0;
}

[[gnu::noinline]] void before_io_read(std::uint32_t address, std::uint32_t width) {
  if (io_catch_up_allowed() && g_active_bus != nullptr && g_active_ppu != nullptr &&
      machine::g_pending_cycles != 0) {
    // A catch-up that stops short of every device event changes nothing a polling loop can
    // see but the register it reads, so it is not a disturbance of its own; counted, it would
    // make every VCOUNT poll look disturbed twice and the VCOUNT rule of idle-loop elision
    // could never apply.
    const std::uint64_t epoch = g_idle_disturb_epoch;
    const bool reaches_event = machine::g_pending_cycles >= machine::device_horizon(g_active_bus, g_active_ppu);
    machine::catch_up_pending(g_active_bus, g_active_ppu);
    if (!reaches_event) g_idle_disturb_epoch = epoch;
  }
  machine::g_last_mmio_read = {address, width, g_cpu.R[15]};
  ++g_idle_disturb_epoch;
}

template <std::uint32_t Width>
inline std::uint32_t raw_read(gba::GbaBus* bus, std::uint32_t address) {
  // GbaBus is the concrete machine: call it directly rather than through the vtable.
  if constexpr (Width == 1) return bus->gba::GbaBus::read8(address);
  if constexpr (Width == 2) return bus->gba::GbaBus::read16(address);
  if constexpr (Width == 4) return bus->gba::GbaBus::read32(address);
}

template <std::uint32_t Width>
inline void raw_write(gba::GbaBus* bus, std::uint32_t address, std::uint32_t value) {
  if constexpr (Width == 1) bus->gba::GbaBus::write8(address, static_cast<std::uint8_t>(value));
  if constexpr (Width == 2) bus->gba::GbaBus::write16(address, static_cast<std::uint16_t>(value));
  if constexpr (Width == 4) bus->gba::GbaBus::write32(address, value);
}

template <std::uint32_t Width>
[[gnu::noinline]] std::uint32_t finish_read(std::uint32_t address, std::uint32_t value, bool trace) {
  if (g_runtime_bus_read_override != nullptr) {
    std::uint32_t slot = value;
    if (g_runtime_bus_read_override(g_cpu.R[15], address, Width, value, &slot) != 0) value = slot;
  }
  if (trace && g_runtime_trace_enabled != 0) {
    const std::uint32_t narrowed = Width == 1 ? (value & 0xFFu) : Width == 2 ? (value & 0xFFFFu) : value;
    runtime_trace_event(RUNTIME_TRACE_MEM_READ, g_cpu.R[15], address, narrowed, Width);
  }
  return value;
}

template <std::uint32_t Width>
inline std::uint32_t bus_read(std::uint32_t address) {
  const std::uint32_t top = address >> kTopByteShift;
  bool trace = false;
  if (top == kTopIo) {
    before_io_read(address, Width);
  } else if (address <= kBiosLast || top == kTopEwram || top == kTopIwram) {
    // Quiet: work RAM and BIOS reads cannot see device progress.
  } else if (top >= kTopRomFirst && top <= kTopRomLast) {
    if ((address & kRomWindowMask) - kGpioWindowFirst < kGpioWindowSize) ++g_idle_disturb_epoch;
  } else {
    ++g_idle_disturb_epoch;
    trace = address >= kHighReadFirst;
  }
  std::uint32_t value = 0;
  if (gba::GbaBus* const bus = g_active_bus) {
    store_bios_inputs(bus);
    value = raw_read<Width>(bus, address);
    if (top == kTopEwram || top == kTopIwram || (top >= kTopRomFirst && top <= kTopRomLast)) {
      open_read_page(*bus, address);
    }
  }
  if (__builtin_expect(g_runtime_bus_read_override != nullptr || trace, 0)) {
    return finish_read<Width>(address, value, trace);
  }
  return value;
}

template <std::uint32_t Width>
[[gnu::noinline]] void io_write(std::uint32_t address, std::uint32_t value) {
  gba::GbaBus* bus = g_active_bus;
  if (!io_catch_up_allowed()) {
    if (bus != nullptr) raw_write<Width>(bus, address, value);
    ++g_idle_disturb_epoch;
    return;
  }
  if (bus == nullptr) {
    ++g_idle_disturb_epoch;
    return;
  }
  if (g_active_ppu != nullptr) {
    machine::catch_up_pending(bus, g_active_ppu);
    bus = g_active_bus;  // a hook inside the catch-up may have replaced the machine
  }
  if (bus != nullptr) raw_write<Width>(bus, address, value);
  ++g_idle_disturb_epoch;
  // The write may have started an immediate DMA or moved a timer, sound, serial or display
  // event, so the budget is measured again before the next instruction.
  runtime_resync_horizon();
}

template <std::uint32_t Width>
inline void bus_write(std::uint32_t address, std::uint32_t value) {
  if ((address >> kTopByteShift) == kTopIo) {
    io_write<Width>(address, value);
    return;
  }
  if (gba::GbaBus* const bus = g_active_bus) {
    raw_write<Width>(bus, address, value);
    const std::uint32_t top = address >> kTopByteShift;
    if (top == kTopEwram || top == kTopIwram) open_read_page(*bus, address);  // later writes go inline
  }
  ++g_idle_disturb_epoch;  // every write counts, work RAM included
}

}  // namespace

namespace {
// A newly published machine does not inherit the lag of the previous one: its devices start
// level with the clock and the first tick measures their horizon.
void forget_device_lag() {
  machine::g_pending_cycles = 0;
  machine::g_event_budget = 0;
}
}  // namespace

void set_active_bus(gba::GbaBus* bus) {
  if (bus != g_active_bus) forget_device_lag();
  publish_fast_paths(bus);
  // The register file stamps its capture records with the guest clock and pc; both live up
  // here in the runtime, so the hardware model is handed where to read them.
  if (bus != nullptr) gba::set_guest_clock_source(&g_runtime_cycles, &runtime_current_pc);
  g_active_bus = bus;
  pc_sampler_start_if_requested();
}
void set_active_ppu(gba::GbaPpu* ppu) {
  if (ppu != g_active_ppu) forget_device_lag();
  g_active_ppu = ppu;
  pc_sampler_publish_ppu(ppu);
}
gba::GbaBus* active_bus() { return g_active_bus; }
gba::GbaPpu* active_ppu() { return g_active_ppu; }

void sync_bios_access() {
  if (g_active_bus != nullptr) store_bios_inputs(g_active_bus);
}

bool should_trace_unmapped_read(std::uint32_t address) { return address >= kHighReadFirst; }

int trace_unmapped_read(std::uint32_t address, std::uint32_t value, std::uint32_t width) {
  if (g_runtime_trace_enabled != 0 && should_trace_unmapped_read(address)) {
    return runtime_trace_event(RUNTIME_TRACE_MEM_READ, g_cpu.R[15], address, value, width);
  }
  return g_runtime_trace_enabled;
}

}  // namespace gbavantro

using namespace gbavantro;

extern "C" {

uint32_t bus_read_u8(uint32_t address) { return bus_read<1>(address); }
uint32_t bus_read_u16(uint32_t address) { return bus_read<2>(address); }
uint32_t bus_read_u32(uint32_t address) { return bus_read<4>(address); }
void bus_write_u8(uint32_t address, uint32_t value) { bus_write<1>(address, value & 0xFFu); }
void bus_write_u16(uint32_t address, uint32_t value) { bus_write<2>(address, value & 0xFFFFu); }
void bus_write_u32(uint32_t address, uint32_t value) { bus_write<4>(address, value); }

uint32_t runtime_mem_cycles(uint32_t address, uint32_t size, int sequential) {
  if (g_active_bus == nullptr) return 1;
  return g_active_bus->GbaBus::access_cycles(address, static_cast<std::uint8_t>(size), sequential != 0);
}

uint32_t runtime_mul_cycles(uint32_t rs, int is_signed, uint32_t base) {
  return armv4t::mul_wait_cycles(rs, is_signed != 0, base);
}

}  // extern "C"

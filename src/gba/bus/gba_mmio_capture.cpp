#include "gba/bus/gba_mmio_capture.h"

#include <algorithm>
#include <new>

#include "gba/bus/gba_guest_clock.h"
#include "gba/bus/gba_memory.h"
#include "platform/env_switch.h"

namespace gba {

namespace {

MmioCapEntry* g_mmio_ring = nullptr;  // allocated at the first captured write, never freed
std::uint64_t g_mmio_write = 0;       // writes captured so far

bool mmio_cap_on() {
  using gbavantro::env::Rule;
  // GBAVANTRO_MMIO_CAP: on when set, non-empty and not starting with '0'. GBAVANTRO_MMIO_DUMP:
  // any non-empty value also turns capture on, since the dump needs the ring.
  static const bool on = gbavantro::env::is_on("GBAVANTRO_MMIO_CAP", Rule::kOnWhenSet) || [] {
    const auto dump = gbavantro::env::value("GBAVANTRO_MMIO_DUMP");
    return dump.has_value() && !dump->empty();
  }();
  return on;
}

}  // namespace

bool gba_mmio_cap_enabled() { return mmio_cap_on(); }

void mmio_cap_record(std::uint32_t offset, std::uint32_t value, std::uint32_t width) {
  if (!mmio_cap_on()) return;
  if (g_mmio_ring == nullptr) {
    // A failed allocation only loses this record; the next write tries again.
    g_mmio_ring = new (std::nothrow) MmioCapEntry[kMmioCapCapacity]();
    if (g_mmio_ring == nullptr) return;
  }
  MmioCapEntry& entry = g_mmio_ring[g_mmio_write % kMmioCapCapacity];
  entry.cycle = guest_clock_cycles();
  entry.address = kIoBase + offset;
  entry.value = value;
  entry.width = width;
  entry.pc = guest_clock_pc();
  ++g_mmio_write;
}

std::uint64_t gba_mmio_cap_total() { return g_mmio_write; }

std::uint64_t gba_mmio_cap_oldest() {
  if (!mmio_cap_on() || g_mmio_write < kMmioCapCapacity) return 0;
  return g_mmio_write - kMmioCapCapacity;
}

std::uint64_t gba_mmio_cap_query(std::uint64_t start, std::uint64_t max, MmioCapEntry* out,
                                 std::uint64_t* actual_start) {
  if (actual_start != nullptr) *actual_start = start;
  if (!mmio_cap_on() || g_mmio_ring == nullptr || max == 0 || out == nullptr) return 0;
  const std::uint64_t first = std::max(start, gba_mmio_cap_oldest());
  if (actual_start != nullptr) *actual_start = first;
  if (first >= g_mmio_write) return 0;
  const std::uint64_t count = std::min(max, g_mmio_write - first);
  for (std::uint64_t i = 0; i < count; ++i) out[i] = g_mmio_ring[(first + i) % kMmioCapCapacity];
  return count;
}

}  // namespace gba

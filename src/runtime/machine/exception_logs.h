// The IRQ and SWI log rings behind runtime_irq_log_* and runtime_swi_log_*.
#pragma once

#include <cstdint>

namespace gbavantro {

// Appends one interrupt-entry record (allocating the ring on first use).
void irq_log_append(std::uint32_t src, std::uint32_t ret, std::uint32_t cpsr, std::uint32_t from_halt);
// Whether GBAVANTRO_SWI_LOG is set (read once).
bool swi_log_armed();

}  // namespace gbavantro

// The IRQ and SWI log rings behind runtime_irq_log_* and runtime_swi_log_*.
#pragma once

#include <cstdint>
#include <string>

namespace gbavantro {

// Appends one interrupt-entry record (allocating the ring on first use).
void irq_log_append(std::uint32_t src, std::uint32_t ret, std::uint32_t cpsr, std::uint32_t from_halt);
// The rings saved as CSV through the guarded writer: the number of records written; 0 when the
// ring is empty (nothing is written), or when the target was refused or a write failed, with
// the reason in *error (when error is not null).
std::uint32_t save_irq_log_file(const char* path, std::string* error);
std::uint32_t save_swi_log_file(const char* path, std::string* error);
// Whether GBAVANTRO_SWI_LOG is set (read once).
bool swi_log_armed();

}  // namespace gbavantro

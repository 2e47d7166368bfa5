// Publication of the machine to the runtime. The game runner publishes its bus and picture
// processor once before boot; the bus functions, the cycle tick and the yield check act on them.
#pragma once

#include <cstdint>

namespace gba {
class GbaBus;
class GbaPpu;
}  // namespace gba

namespace gbavantro {

// Publishing a bus also tells the hardware model where the guest clock and pc are read, so its
// I/O capture records carry the cycle and pc of each store.
void set_active_bus(gba::GbaBus* bus);
void set_active_ppu(gba::GbaPpu* ppu);
gba::GbaBus* active_bus();
gba::GbaPpu* active_ppu();

// Stores the BIOS read-protection inputs (pc, Thumb state, whether BIOS code is running) into
// the published bus. The bus functions do the same inline before every read.
void sync_bios_access();

// Read pages of translated code's inline loads (runtime_read_pages.cpp). A page is opened by the
// first out-of-line read in it that plain memory serves; forgetting them all is always safe.
void forget_read_pages();
void open_read_page(const gba::GbaBus& bus, std::uint32_t address);
// Aims the fast paths' tables and flag pointers at `bus`, or shuts them when it is null.
void publish_fast_paths(gba::GbaBus* bus);

// Reads from the save-chip area upward are traced as memory reads.
bool should_trace_unmapped_read(std::uint32_t address);
int trace_unmapped_read(std::uint32_t address, std::uint32_t value, std::uint32_t width);

}  // namespace gbavantro

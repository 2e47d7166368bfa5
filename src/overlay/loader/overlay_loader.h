// The overlay loader: compiled, cached overlays for guest functions the translation missed,
// installed while the game runs. `overlay_try_dispatch` (the runtime contract) enters them.
//
// The overlay key of an address and instruction set: (address with bit 0 clear) * 2, plus 1 for
// Thumb state.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace gba {
class GbaBios;
}

namespace gbavantro {

inline constexpr std::uint64_t overlay_key(std::uint32_t pc, bool thumb) {
  return (static_cast<std::uint64_t>(pc & ~1u) << 1) | (thumb ? 1u : 0u);
}

// Once per process, on the thread that will run guest code, before the run loop starts.
void overlay_loader_init(const std::string& cache_base, const std::string& rom_sha1, const gba::GbaBios* bios);
// True when an overlay for (pc, thumb) is installed now, so the caller may enter it at once.
bool overlay_request_compile(std::uint32_t pc, bool thumb);
namespace overlay_state {
// Finished compiles waiting to be installed (set by the compile worker).
extern std::atomic<int> s_ready_pending;
}  // namespace overlay_state
// Installs the finished compiles waiting, if any (guest thread).
void overlay_install_ready();
// Installs finished compiles; once per run slice on the guest thread. Inline: with nothing
// waiting, as nearly always, the check is one load.
inline void overlay_drain_ready() {
  if (overlay_state::s_ready_pending.load(std::memory_order_acquire) != 0) overlay_install_ready();
}
// Stops the compile worker and turns overlays off; once, after guest execution has stopped.
void overlay_loader_shutdown();
// Whether an overlay is installed for (pc, thumb), and how often it has been entered.
bool overlay_query(std::uint32_t pc, bool thumb, std::uint64_t* native_calls);
// Installed overlays, calls into overlays, compiles under way, compiles that failed; null
// pointers are skipped.
void overlay_counters(std::uint64_t* healed, std::uint64_t* native_calls, std::uint64_t* inflight,
                      std::uint64_t* failed);
bool overlay_was_enabled();
bool overlay_enabled();
std::uint64_t overlay_game_thread_compile_ns();

}  // namespace gbavantro

// Idle-loop elision. Translated code calls runtime_idle_backedge at the back-edges the code
// generator marks. A loop that comes round three times with the same registers, nothing
// disturbed (no write, no device catch-up, no I/O read) and the same cycle period provably
// spins until a device event; the clock then jumps ahead by as many whole iterations as fit
// before that event, and the last iteration runs for real so the event lands on its cycle.
// A loop whose head polls VCOUNT is allowed its own I/O read.
#include "runtime/machine/idle_elision.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "gba/io/gba_io_regs.h"
#include "gba/bus/gba_memory.h"
#include "platform/env_switch.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {

std::uint64_t g_vcount_spin_progress = 0;

namespace {

using machine::g_event_budget;
using machine::g_pending_cycles;

constexpr std::uint32_t kVcountAddress = gba::kIoBase + gba::io::VCOUNT;
constexpr std::uint32_t kSnapshotRegs = 15;  // R0-R14; R15 is the loop head itself
constexpr std::uint32_t kMaxRepeats = 0x7FFFFFFF;

struct IdleSite {
  std::uint32_t r0_r14[kSnapshotRegs];
  std::uint32_t cpsr;
  std::uint64_t cycles;
  std::uint64_t epoch;
  std::uint64_t period;
  std::uint32_t repeats;
  std::uint8_t period_valid;
  std::uint8_t valid;
};

std::unordered_map<std::uint32_t, IdleSite> g_idle_sites;
// Recently used sites by loop head, so a back-edge does not hash into the map each time: a
// map element stays where it is until the map is cleared, which empties this too.
constexpr std::uint32_t kRecentSites = 64;
struct RecentSite {
  std::uint32_t head = 0;
  IdleSite* site = nullptr;
};
RecentSite g_recent_sites[kRecentSites];

IdleSite& site_at(std::uint32_t loop_head) {
  RecentSite& recent = g_recent_sites[(loop_head >> 1) & (kRecentSites - 1)];
  if (recent.site == nullptr || recent.head != loop_head) {
    recent.site = &g_idle_sites[loop_head];
    recent.head = loop_head;
  }
  return *recent.site;
}
bool g_idle_elision_on = env::is_on("GBAVANTRO_IDLE_ELISION", env::Rule::kOnUnlessZero);
IdleElisionStats g_stats;

void report_at_exit() {
  if (g_stats.skipped_cycles == 0) return;
  std::fprintf(stderr, "[idle] elided %llu loop iterations (%llu cycles) over %llu skip ops across %zu site(s)\n",
               static_cast<unsigned long long>(g_stats.skipped_iters),
               static_cast<unsigned long long>(g_stats.skipped_cycles),
               static_cast<unsigned long long>(g_stats.skip_ops), g_idle_sites.size());
}

// Registered after the site map is built, so it runs before the map goes away.
const bool g_exit_report_registered = g_idle_elision_on && std::atexit(report_at_exit) == 0;

bool vcount_spin_elision_on() {
  static const bool on = env::is_on("GBAVANTRO_VCOUNT_SPIN_ELISION", env::Rule::kOnUnlessZero);
  return on;
}

bool head_polls_vcount(std::uint32_t pc) {
  const machine::LastMmioRead& last = machine::g_last_mmio_read;
  return pc == last.pc && last.width != 0 && last.address <= kVcountAddress &&
         kVcountAddress < last.address + last.width;
}

bool same_state(const IdleSite& s) {
  return s.cpsr == g_cpu.cpsr && std::memcmp(s.r0_r14, g_cpu.R, sizeof s.r0_r14) == 0;
}

void take_snapshot(IdleSite& s) {
  std::memcpy(s.r0_r14, g_cpu.R, sizeof s.r0_r14);
  s.cpsr = g_cpu.cpsr;
  s.cycles = g_runtime_cycles;
  s.epoch = g_idle_disturb_epoch;
  s.valid = 1;
}

void skip_iterations(IdleSite& s, bool vcount_rule) {
  // Whole periods that end strictly before the device event; the budget left is 1..period.
  const std::uint64_t period = s.period;
  const std::uint64_t n = (static_cast<std::uint64_t>(g_event_budget) - 1) / period;
  const std::uint64_t skip = n * period;
  ++g_stats.skip_ops;
  g_stats.skipped_iters += n;
  g_stats.skipped_cycles += skip;
  g_pending_cycles += skip;
  g_runtime_cycles += skip;
  g_event_budget -= static_cast<std::int64_t>(skip);
  if (vcount_rule) ++g_vcount_spin_progress;
}

}  // namespace

IdleElisionStats idle_elision_stats() {
  IdleElisionStats s = g_stats;
  s.sites = g_idle_sites.size();
  return s;
}

void idle_elision_set_enabled(bool on) { g_idle_elision_on = on; }
bool idle_elision_enabled() { return g_idle_elision_on; }
void idle_elision_forget_sites() {
  for (RecentSite& recent : g_recent_sites) recent = RecentSite{};
  g_idle_sites.clear();
}

}  // namespace gbavantro

using namespace gbavantro;

extern "C" void runtime_idle_backedge(uint32_t loop_head) {
  if (machine::g_session_execution || !g_idle_elision_on || g_runtime_shadow_tick != 0) return;
  (void)g_exit_report_registered;
  const std::uint64_t clock = g_runtime_cycles;
  const std::uint64_t epoch = g_idle_disturb_epoch;
  IdleSite& site = site_at(loop_head);
  const bool vcount_rule = vcount_spin_elision_on() && head_polls_vcount(loop_head);

  const bool undisturbed = epoch == site.epoch || (vcount_rule && epoch == site.epoch + 1);
  if (!site.valid || !same_state(site) || !undisturbed || clock == site.cycles) {
    site.period_valid = 0;
    site.repeats = 0;
  } else if (!site.period_valid || site.period != clock - site.cycles) {
    site.period = clock - site.cycles;
    site.period_valid = 1;
    site.repeats = 0;
  } else {
    if (site.repeats < kMaxRepeats) ++site.repeats;
    const std::int64_t budget = g_event_budget;
    if (site.repeats > 0 && budget > 0 && site.period < static_cast<std::uint64_t>(budget)) {
      skip_iterations(site, vcount_rule);
    }
  }
  take_snapshot(site);
}

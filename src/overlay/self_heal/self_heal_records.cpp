/*
 * Keeps the process-wide state that the healing reports read: a map of missed addresses, the
 * program's identity texts, an instruction count and the reason for an interpreted run. Misses are
 * recorded and marked under one mutex, and self_heal_snapshot copies the state out so that reports
 * can format it without holding the lock. The two atomics use relaxed ordering because they carry
 * plain values and publish no other data.
 */
#include "overlay/self_heal/self_heal_records.h"

namespace gbavantro {

std::map<std::uint32_t, MissRec> g_misses;
std::mutex g_misses_mutex;
std::atomic<std::uint64_t> g_interp_insns{0};
std::string g_prog_title;
std::string g_prog_code;
std::string g_prog_sha1;
std::atomic<InterpretedRun> g_interpreted_run{InterpretedRun::no};

MissNote self_heal_record_miss(std::uint32_t pc, bool thumb) {
  const std::lock_guard<std::mutex> lock(g_misses_mutex);
  MissRec& rec = g_misses[pc];
  rec.thumb = thumb;
  // Taken before the increment, so the first miss at an address reports 0 and the third reports 2.
  const MissNote note{rec.bridged};
  ++rec.bridged;
  return note;
}

// Test and set happen under one lock, so of two threads racing on an address just one gets true.
bool self_heal_mark_logged(std::uint32_t pc) {
  const std::lock_guard<std::mutex> lock(g_misses_mutex);
  MissRec& rec = g_misses[pc];
  if (rec.logged) return false;
  rec.logged = true;
  return true;
}

SelfHealSnapshot self_heal_snapshot() {
  SelfHealSnapshot snap;
  const std::lock_guard<std::mutex> lock(g_misses_mutex);
  snap.misses.reserve(g_misses.size());
  // Map order gives ascending addresses, which self_heal_cluster_misses relies on: it ends a run
  // when an address drops.
  for (const auto& [pc, rec] : g_misses) snap.misses.push_back({pc, rec.thumb, rec.bridged});
  snap.interpreted_insns = g_interp_insns.load(std::memory_order_relaxed);
  snap.title = g_prog_title;
  snap.code = g_prog_code;
  snap.sha1 = g_prog_sha1;
  snap.interpreted_run = g_interpreted_run.load(std::memory_order_relaxed);
  return snap;
}

// Identity and interpreted-run state survive; logged flags go with their records.
void self_heal_reset() {
  const std::lock_guard<std::mutex> lock(g_misses_mutex);
  g_misses.clear();
  g_interp_insns.store(0, std::memory_order_relaxed);
}

void self_heal_set_program_identity(const char* title, const char* code, const char* sha1) {
  const std::lock_guard<std::mutex> lock(g_misses_mutex);
  g_prog_title = title != nullptr ? title : "";
  g_prog_code = code != nullptr ? code : "";
  g_prog_sha1 = sha1 != nullptr ? sha1 : "";
}

void self_heal_set_interpreted_run(InterpretedRun why) { g_interpreted_run.store(why, std::memory_order_relaxed); }

const char* interpreted_run_reason(InterpretedRun why) {
  switch (why) {
    case InterpretedRun::forced: return "forced";
    case InterpretedRun::images_differ: return "images_differ";
    case InterpretedRun::no: break;
  }
  return "";
}

bool self_heal_any_misses() {
  const std::lock_guard<std::mutex> lock(g_misses_mutex);
  return !g_misses.empty();
}

std::uint32_t self_heal_distinct_misses() {
  const std::lock_guard<std::mutex> lock(g_misses_mutex);
  return static_cast<std::uint32_t>(g_misses.size());
}

std::uint64_t self_heal_interpreted_insns() { return g_interp_insns.load(std::memory_order_relaxed); }

}  // namespace gbavantro

// The miss records behind run-time healing, shared by the dispatch-miss path, the interpreter
// bridge and the reports. Private to src/overlay.
//
// Guest code changes the records only on a miss or a bridge entry, never per instruction, so a
// plain mutex guards them: the debug server may build its summary while the guest runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "overlay/self_heal/self_heal.h"

namespace gbavantro {

struct MissRec {
  bool thumb = false;        // instruction set of the most recent miss here
  std::uint64_t bridged = 0; // times the miss path was entered for this address
  bool logged = false;       // the bridge's top-level notice has been printed
};

// Keyed by guest address with bit 0 clear: one record per address whatever the state.
extern std::map<std::uint32_t, MissRec> g_misses;
extern std::mutex g_misses_mutex;  // guards g_misses and the identity texts
// Guest instructions the bridge has executed since start or the last reset.
extern std::atomic<std::uint64_t> g_interp_insns;
extern std::string g_prog_title;
extern std::string g_prog_code;
extern std::string g_prog_sha1;
extern std::atomic<InterpretedRun> g_interpreted_run;

// The once-per-address bookkeeping of one miss: what the miss path needs to know afterwards.
struct MissNote {
  std::uint64_t previous_bridged = 0;
};
// Finds or inserts the record of pc, stores the state and counts the miss.
MissNote self_heal_record_miss(std::uint32_t pc, bool thumb);
// Finds or inserts the record of pc (a new one counts as an ARM miss never bridged) and sets
// its logged flag; true when the flag was not set before.
bool self_heal_mark_logged(std::uint32_t pc);

// A consistent copy of the records and the identity, taken under the lock.
struct SelfHealSnapshot {
  std::vector<SelfHealMiss> misses;  // ascending address
  std::uint64_t interpreted_insns = 0;
  std::string title;
  std::string code;
  std::string sha1;
  InterpretedRun interpreted_run = InterpretedRun::no;
};
SelfHealSnapshot self_heal_snapshot();

// "thumb" or "arm": the only mode names the miss path and the reports print.
inline const char* self_heal_mode_name(bool thumb) { return thumb ? "thumb" : "arm"; }

}  // namespace gbavantro

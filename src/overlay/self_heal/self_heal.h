// Run-time healing as the game runner and the debug server see it: the records of guest code
// the ahead-of-time translation missed, the program identity the reports print, and the three
// reports (stdout lines, the TOML proposal, the JSON summary).
//
// The records are written by the thread that runs guest code and may be read by the debug
// server's thread at any time; every function here is safe to call from either.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbavantro {

// Empties the miss records and the interpreted-instruction count. The identity, the
// once-per-process notice and the one-time RAM dumps stay as they are. Called at every boot.
void self_heal_reset();
// Null pointers store empty texts.
void self_heal_set_program_identity(const char* title, const char* code, const char* sha1);

// Why a whole run goes through the interpreter: a run that never enters translated code has no
// static coverage to report, and its reports say so instead. Kept across self_heal_reset (the
// start-up chooses the backend before the boot resets the records).
enum class InterpretedRun : std::uint8_t { no, forced, images_differ };
void self_heal_set_interpreted_run(InterpretedRun why);
// "forced" or "images_differ"; "" for a translated run.
const char* interpreted_run_reason(InterpretedRun why);

bool self_heal_any_misses();
std::uint32_t self_heal_distinct_misses();
std::uint64_t self_heal_interpreted_insns();

// One row per miss record, ascending address.
struct SelfHealMiss {
  std::uint32_t pc = 0;
  bool thumb = false;
  std::uint64_t bridged = 0;
};

// A maximal run of rows [begin_index, end_index) of one instruction set whose neighbours lie
// at most max_gap bytes apart.
struct SelfHealMissRun {
  std::uint64_t begin_index = 0;
  std::uint64_t end_index = 0;
  bool jump_table_candidate = false;
};

// The reports cluster with these: case targets of a computed jump lie close together.
inline constexpr std::uint32_t kJumpTableMaxGap = 128;
inline constexpr std::uint64_t kJumpTableMinRun = 3;

// Rows sorted by ascending pc.
std::vector<SelfHealMissRun> self_heal_cluster_misses(const std::vector<SelfHealMiss>& misses,
                                                      std::uint32_t max_gap, std::uint64_t min_run);

// Prints the coverage report on stdout (INTERPRETED with its reason for a run that never entered
// translated code) and, when there are misses and path is not null, writes
// the TOML proposal there. "NUL" (the settings' "no file") writes none; the report names the
// proposal's file only once it has been written.
void self_heal_write_report(const char* path);
// The one-object JSON summary, without a trailing newline.
std::string self_heal_misses_json();
// Writes the summary and a newline to path; false for a null path or a file that cannot be
// opened.
bool self_heal_write_coverage_json(const char* path);

}  // namespace gbavantro

// The exit report of run-time healing: the coverage line and one line per missed address on
// stdout, and the TOML proposal for the developer who maintains the translation. The proposal
// is reviewed and merged by hand, never automatically.
#include <cstdio>

#include "overlay/loader/overlay_loader.h"
#include "overlay/self_heal/self_heal_records.h"
#include "platform/null_device.h"
#include "platform/user_output.h"
#include "runtime/core/symbol_lookup.h"

namespace gbavantro {
namespace {

using ull = unsigned long long;

// "\xE2\x80\x94" is an em dash, "\xE2\x94\x80" a box-drawing line, both UTF-8.
constexpr const char* kProposalHeader =
    "# vantro_master_misses.toml.frag \xE2\x80\x94 AUTO-GENERATED proposal.\n"
    "# These guest PCs were reached by runtime_dispatch with no generated\n"
    "# function and were bridged through the interpreter this session.\n"
    "# A HUMAN reviews them; the translation reads this file as it is:\n"
    "#   cmake ... -DGBAVANTRO_GEN_CONFIG=<this file>\n"
    "# (or append it to the file that option already names) and build\n"
    "# again. Nothing merges it on its own.\n"
    "#\n"
    "# Proposal shapes:\n"
    "#   [[extra_func]]  \xE2\x80\x94 a standalone missed function entry.\n"
    "#   [[jump_table]]  \xE2\x80\x94 flagged in a comment when a tight run of\n"
    "#       consecutive same-mode misses looks like a computed-jump\n"
    "#       switch's case targets. Sizing the table covers the whole\n"
    "#       switch in ONE entry; prefer it over the per-case [[extra_func]].\n"
    "# BIOS PCs (< 0x4000) seed the BIOS image, all others the cartridge.\n";

constexpr const char* kJumpTableComment =
    "# \xE2\x94\x80\xE2\x94\x80 JUMP-TABLE CANDIDATE: %zu consecutive %s misses in [0x%08X, 0x%08X] "
    "\xE2\x94\x80\xE2\x94\x80\n"
    "# Likely the case targets of a computed-jump switch the finder\n"
    "# could not size. PREFER one sized [[jump_table]] over the %zu\n"
    "# [[extra_func]] below: find the abs32 table base (the\n"
    "# `ldr rT,[pc,#..]; add rT,index<<2; ldr/mov pc` dispatcher) and\n"
    "# add, in their place:\n"
    "#   [[jump_table]]\n"
    "#   addr = <base>\n"
    "#   count = <CMP bound>\n"
    "#   stride = 4\n"
    "#   format = \"abs32\"\n"
    "#   entries_mode = \"auto\"\n";

const char* or_unknown(const std::string& text) { return text.empty() ? "(unknown)" : text.c_str(); }

void write_proposal(std::FILE* f, const SelfHealSnapshot& snap, const std::vector<SelfHealMissRun>& runs) {
  std::fputs(kProposalHeader, f);
  std::fprintf(f, "#\n# game:  %s\n# code:  %s\n# sha1:  %s\n\n", or_unknown(snap.title), or_unknown(snap.code),
               or_unknown(snap.sha1));
  for (const SelfHealMissRun& run : runs) {
    const std::size_t length = run.end_index - run.begin_index;
    const SelfHealMiss& first = snap.misses[run.begin_index];
    if (run.jump_table_candidate) {
      std::fprintf(f, kJumpTableComment, length, self_heal_mode_name(first.thumb), first.pc,
                   snap.misses[run.end_index - 1].pc, length);
    }
    for (std::uint64_t i = run.begin_index; i < run.end_index; ++i) {
      const SelfHealMiss& m = snap.misses[i];
      std::fprintf(f,
                   "[[extra_func]]\naddr = 0x%08X\nmode = \"%s\"\nnote = \"proposed from self-heal miss-log; "
                   "bridged x%llu%s\"\n\n",
                   m.pc, self_heal_mode_name(m.thumb), static_cast<ull>(m.bridged),
                   run.jump_table_candidate ? "; part of a JUMP-TABLE CANDIDATE (prefer a sized [[jump_table]])"
                                            : "");
    }
  }
}

// Writes the proposal to path by what the path is (platform/user_output.h); false (with the
// reason on stderr) when it cannot be made. A folder, or a FIFO without a reader, is refused
// before anything is written.
bool write_proposal_file(const char* path, const SelfHealSnapshot& snap, const std::vector<SelfHealMissRun>& runs) {
  platform::AtomicWriteFailure failure;
  const bool written = platform::write_user_output(
      path,
      [&](std::FILE* f) {
        write_proposal(f, snap, runs);
        return true;
      },
      failure);
  if (written) return true;
  if (failure.stage == platform::AtomicWriteStage::not_regular) {
    std::fprintf(stderr, "self_heal: %s; no miss proposal written\n", failure.message.c_str());
  } else {
    std::fprintf(stderr, "self_heal: could not open %s for the miss proposal\n", path);
  }
  return false;
}

}  // namespace

void self_heal_write_report(const char* path) {
  // The null-device name is the settings' way of asking for no file: nothing is written and no
  // file is named.
  if (path != nullptr && platform::is_null_device_name(path)) path = nullptr;
  std::uint64_t healed = 0, native_calls = 0, inflight = 0, failed = 0;
  overlay_counters(&healed, &native_calls, &inflight, &failed);
  const SelfHealSnapshot snap = self_heal_snapshot();
  const std::size_t records = snap.misses.size();

  if (snap.interpreted_run != InterpretedRun::no) {
    // Nothing ran translated, so nothing could miss the translation.
    std::printf("self_heal_coverage=INTERPRETED reason=%s\n", interpreted_run_reason(snap.interpreted_run));
    std::fflush(stdout);
    return;
  }
  if (records == 0 && healed == 0) {
    std::printf("self_heal_coverage=FULLY_STATIC dispatch_misses=0 interpreted_insns=0 healed_native=0\n");
    std::fflush(stdout);
    return;
  }
  std::printf("self_heal_coverage=NOT_STATIC dispatch_misses=%zu interpreted_insns=%llu healed_native=%llu "
              "native_calls=%llu inflight=%llu failed=%llu\n",
              records, static_cast<ull>(snap.interpreted_insns), static_cast<ull>(healed),
              static_cast<ull>(native_calls), static_cast<ull>(inflight), static_cast<ull>(failed));

  const std::vector<SelfHealMissRun> runs = self_heal_cluster_misses(snap.misses, kJumpTableMaxGap, kJumpTableMinRun);
  std::size_t candidates = 0;
  for (const SelfHealMissRun& run : runs) candidates += run.jump_table_candidate ? 1 : 0;

  // The proposal is written before the lines that name it, so they name it only once it exists;
  // a run that was given no file names the switch that writes one.
  const bool written = records != 0 && path != nullptr && write_proposal_file(path, snap, runs);
  if (records != 0) {
    if (written) {
      std::printf("  (the interpreter bridged %zu distinct PC(s) this session; see %s for [[extra_func]] / "
                  "[[jump_table]] proposals \xE2\x80\x94 review them, then build with -DGBAVANTRO_GEN_CONFIG=%s "
                  "(or append it to the file that option names); never merged on its own)\n",
                  records, path, path);
    } else if (path != nullptr) {
      std::printf("  (the interpreter bridged %zu distinct PC(s) this session; no proposal written: %s could not "
                  "be written, as said above)\n",
                  records, path);
    } else {
      std::printf("  (the interpreter bridged %zu distinct PC(s) this session; no proposal file was asked for: run "
                  "again with GBAVANTRO_MISS_FRAG=<file> and it writes their [[extra_func]] / [[jump_table]] "
                  "proposals there, to review and build with -DGBAVANTRO_GEN_CONFIG=<file>)\n",
                  records);
    }
    if (candidates != 0) {
      std::printf("  %zu jump-table candidate region(s) flagged \xE2\x80\x94 prefer a sized [[jump_table]] over the "
                  "per-PC [[extra_func]] runs.\n",
                  candidates);
    }
  }
  for (const SelfHealMiss& m : snap.misses) {
    const char* name = gba_symbol_lookup(m.pc, nullptr);
    std::printf("    bridged 0x%08X (%s) x%llu%s%s%s\n", m.pc, self_heal_mode_name(m.thumb), static_cast<ull>(m.bridged),
                overlay_query(m.pc, m.thumb, nullptr) ? " [HEALED->native]" : "", name != nullptr ? " near " : "",
                name != nullptr ? name : "");
  }
  std::fflush(stdout);
}

}  // namespace gbavantro

// The one-object JSON summary of run-time healing: written at exit and answered to the debug
// server's misses query, possibly while the guest runs (the records are copied under their
// lock first).
#include <cstdio>
#include <string>

#include "debug/server/json_writer.h"
#include "overlay/loader/overlay_loader.h"
#include "overlay/self_heal/self_heal_records.h"
#include "platform/null_device.h"
#include "platform/user_output.h"

namespace gbavantro {
namespace {

using debug::JsonWriter;

constexpr int kPcDigits = 8;

}  // namespace

// Counters and records are fetched in two separate steps, so a summary built while the guest runs
// can show totals from slightly different moments. Everything taken from the snapshot, including
// the clustering and the array below, works on that one copy and stays consistent with itself.
std::string self_heal_misses_json() {
  std::uint64_t healed = 0, native_calls = 0, inflight = 0, failed = 0;
  overlay_counters(&healed, &native_calls, &inflight, &failed);
  const SelfHealSnapshot snap = self_heal_snapshot();
  const std::vector<SelfHealMissRun> runs = self_heal_cluster_misses(snap.misses, kJumpTableMaxGap, kJumpTableMinRun);
  // One flag per miss, at the same index as in snap.misses. A run is a half-open index range:
  // begin_index 2 and end_index 5 mark misses 2, 3 and 4.
  std::vector<bool> candidate(snap.misses.size(), false);
  std::size_t regions = 0;
  for (const SelfHealMissRun& run : runs) {
    if (!run.jump_table_candidate) continue;
    ++regions;
    for (std::uint64_t i = run.begin_index; i < run.end_index; ++i) candidate[i] = true;
  }
  // Either sign is enough: with no recorded misses but a healed count of 2, the coverage is still
  // NOT_STATIC.
  const bool not_static = !snap.misses.empty() || healed != 0;

  // Header texts come from the cartridge and may hold anything: the writer escapes them.
  std::string out;
  JsonWriter w(out);
  w.begin_object().member("ok", true).member("program", snap.title).member("code", snap.code);
  // An interpreted run takes precedence, whatever the miss and healed counts say.
  const char* coverage = snap.interpreted_run != InterpretedRun::no ? "INTERPRETED"
                         : not_static                                ? "NOT_STATIC"
                                                                     : "FULLY_STATIC";
  w.member("sha1", snap.sha1).member("coverage", coverage);
  w.member("enabled", overlay_was_enabled()).member("distinct_misses", snap.misses.size());
  w.member("interpreted_insns", snap.interpreted_insns).member("healed_native", healed);
  w.member("native_calls", native_calls).member("inflight", inflight).member("failed", failed);
  w.member("jump_table_candidate_regions", regions).key("misses").begin_array();
  for (std::size_t i = 0; i < snap.misses.size(); ++i) {
    const SelfHealMiss& m = snap.misses[i];
    std::uint64_t calls = 0;
    const bool installed = overlay_query(m.pc, m.thumb, &calls);
    w.begin_object().key("pc").hex(m.pc, kPcDigits, "0x", true).member("mode", self_heal_mode_name(m.thumb));
    w.member("bridged", m.bridged).member("healed", installed).member("native_calls", installed ? calls : 0);
    // Indexing a std::vector<bool> yields a proxy object, so the cast hands the writer a plain
    // bool.
    w.member("jump_table_candidate", static_cast<bool>(candidate[i])).end_object();
  }
  w.end_array().end_object();
  return out;
}

// True means the request was met, which includes asking for no file; a null path returns false
// without a message.
bool self_heal_write_coverage_json(const char* path) {
  if (path == nullptr) return false;
  // The null-device name asks for no file: the summary goes nowhere, as asked.
  if (platform::is_null_device_name(path)) return true;
  std::string summary = self_heal_misses_json();
  summary += '\n';
  platform::AtomicWriteFailure failure;
  // A short write makes the fill answer false, which the writer reports as a failure.
  const auto fill = [&summary](std::FILE* f) {
    return std::fwrite(summary.data(), 1, summary.size(), f) == summary.size();
  };
  if (platform::write_user_output(path, fill, failure)) return true;
  if (failure.stage == platform::AtomicWriteStage::not_regular) {
    std::fprintf(stderr, "self_heal: %s; no coverage summary written\n", failure.message.c_str());
  } else {
    std::fprintf(stderr, "self_heal: could not open %s for the coverage summary\n", path);
  }
  return false;
}

}  // namespace gbavantro

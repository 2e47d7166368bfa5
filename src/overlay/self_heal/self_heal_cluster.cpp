// Clustering of miss addresses. The case targets of a computed jump whose table the finder
// could not size show up as a tight run of same-state misses; the reports flag such runs so the
// developer adds one sized jump table instead of one entry per case.
#include "overlay/self_heal/self_heal.h"

namespace gbavantro {

std::vector<SelfHealMissRun> self_heal_cluster_misses(const std::vector<SelfHealMiss>& misses,
                                                      std::uint32_t max_gap, std::uint64_t min_run) {
  std::vector<SelfHealMissRun> runs;
  const std::uint64_t n = misses.size();
  std::uint64_t begin = 0;
  while (begin < n) {
    std::uint64_t end = begin + 1;
    while (end < n) {
      const SelfHealMiss& prev = misses[end - 1];
      const SelfHealMiss& next = misses[end];
      if (next.thumb != misses[begin].thumb || next.pc < prev.pc || next.pc - prev.pc > max_gap) break;
      ++end;
    }
    runs.push_back({begin, end, end - begin >= min_run});
    begin = end;
  }
  return runs;
}

}  // namespace gbavantro

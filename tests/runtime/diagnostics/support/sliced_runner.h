// A session driver for one machine: guest code advances in slices that end at the next device
// event (or earlier, before an instruction another machine could observe), the devices are
// stepped between slices, and interrupt handlers run as slices of their own.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_context.h"
#include "support/machine_harness.h"

namespace gbavantro::testing {

class SlicedRunner {
 public:
  explicit SlicedRunner(MachineHarness& machine);
  ~SlicedRunner();
  SlicedRunner(const SlicedRunner&) = delete;
  SlicedRunner& operator=(const SlicedRunner&) = delete;

  // Runs until the word at the EWRAM offset equals `value`; false when the instruction limit
  // ran out first.
  bool run_until_word(std::uint32_t ewram_offset, std::uint32_t value, std::uint64_t max_instructions);

  std::uint64_t slices() const { return slices_; }
  std::uint64_t instructions() const { return instructions_; }
  std::uint64_t longest_slice() const { return longest_slice_; }

 private:
  void step();
  void halted_step();
  void advance(std::uint32_t cycles);

  MachineHarness& machine_;
  RuntimeArmContext context_;
  std::uint64_t slices_ = 0;
  std::uint64_t instructions_ = 0;
  std::uint64_t longest_slice_ = 0;
};

}  // namespace gbavantro::testing

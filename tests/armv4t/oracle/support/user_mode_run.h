// Runs an oracle program in the reference interpreter the way Linux runs it under qemu-arm:
// User mode, ARM state, every register zero, from the image's entry. The two system calls the
// programs make are served here: write to stdout (collected) and exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "armv4t/support/flat_bus.h"

namespace armv4t::oracle {

struct UserModeRun {
  bool exited = false;
  int exit_status = -1;
  std::uint64_t steps = 0;
  std::vector<std::uint8_t> out;  // bytes written to stdout
  std::string error;              // empty unless the run stopped on something it cannot take
};

UserModeRun run_user_mode(testing::FlatBus& bus, std::uint32_t entry, std::uint64_t max_steps);

}  // namespace armv4t::oracle

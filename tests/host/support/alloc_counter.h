// Counts heap allocations made by the calling thread while counting is on. The executable that
// links alloc_counter.cpp replaces malloc and its siblings, so C code, SDL and operator new are
// all seen. Not for sanitizer builds, which own the allocator.
#pragma once

#include <cstdint>

namespace gbavantro::testing {

class AllocationCount {
 public:
  AllocationCount();   // starts counting on this thread
  ~AllocationCount();  // stops
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;
  std::uint64_t count() const;
};

}  // namespace gbavantro::testing

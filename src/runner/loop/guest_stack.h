// Guest code runs on a thread with a large explicit stack: presenting in place never unwinds,
// and guest calls and nested interrupts are host calls, so deep guest call chains become deep
// host stacks. The reservation costs address space only; pages are touched as they are used.
#pragma once

#include <cstddef>
#include <functional>

namespace gbavantro {

inline constexpr std::size_t kGuestStackBytes = std::size_t{256} << 20;

// Runs body on a new thread with kGuestStackBytes of stack and returns its result once the
// thread ended. When no such thread can be made, body runs on the calling thread.
int run_on_guest_stack(const std::function<int()>& body);

}  // namespace gbavantro

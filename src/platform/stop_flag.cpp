/*
 * Keeps one process-wide, lock-free flag; relaxed order is enough for the flag itself, but seeing
 * it set says nothing about other memory writes.
 */
#include "platform/stop_flag.h"

#include <atomic>

namespace gbavantro::platform {
namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

}  // namespace

void request_stop() { g_stop.store(true, std::memory_order_relaxed); }
void clear_stop() { g_stop.store(false, std::memory_order_relaxed); }
bool stop_requested() { return g_stop.load(std::memory_order_relaxed); }

}  // namespace gbavantro::platform

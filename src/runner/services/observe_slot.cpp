/*
 * Passes one request at a time from a waiting thread to the thread that calls serve. submit stores
 * a pointer to the caller's request and sleeps; serve runs it, marks it done and wakes the caller.
 * shut_down ends the wait of a request not yet served.
 */
#include "runner/services/observe_slot.h"

namespace gbavantro {
namespace {

constexpr const char* kShuttingDown = "shutting down";
constexpr const char* kSlotBusy = "another request pending";

thread_local bool t_serving = false;

}  // namespace

bool ObserveSlot::serving_here() { return t_serving; }

bool ObserveSlot::occupied() const {
  std::lock_guard lock(mutex_);
  return slot_ != nullptr;
}

bool ObserveSlot::submit(Request& request, std::string& error) {
  std::unique_lock lock(mutex_);
  if (shutting_down_) {
    error = kShuttingDown;
    return false;
  }
  if (slot_ != nullptr) {
    error = kSlotBusy;
    return false;
  }
  slot_ = &request;
  changed_.wait(lock, [&] { return request.done || shutting_down_; });
  if (!request.done) {
    if (slot_ == &request) slot_ = nullptr;
    error = kShuttingDown;
    return false;
  }
  error = request.error;
  return request.ok;
}

bool ObserveSlot::serve(bool loads_allowed, const std::function<void(Request&)>& run) {
  // Held through the run, so shut_down cannot release the waiter while its stack-held request is
  // in use. Code inside run must not call submit, which would lock mutex_ again.
  std::lock_guard lock(mutex_);
  if (slot_ == nullptr || slot_->done || shutting_down_) return false;
  if (slot_->kind == Kind::kLoad && !loads_allowed) return true;
  t_serving = true;
  run(*slot_);
  t_serving = false;
  slot_->done = true;
  slot_ = nullptr;
  changed_.notify_all();
  return false;
}

void ObserveSlot::shut_down() {
  std::lock_guard lock(mutex_);
  shutting_down_ = true;
  changed_.notify_all();
}

}  // namespace gbavantro

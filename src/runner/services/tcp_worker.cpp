#include "runner/services/tcp_worker.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "debug/server/json_writer.h"
#include "runner/debug_modes/dev_records.h"
#include "runner/startup/game_session.h"
#include "runner/startup/remembered_images.h"
#include "runner/loop/guest_stack.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

// A parked worker looks at its command this often even when nobody notifies it.
constexpr auto kParkedWakeInterval = std::chrono::milliseconds(4);
// How long pause, resume, a state save or load, a slice step and a machine access wait for the
// worker.
constexpr auto kParkWait = std::chrono::seconds(2);
// A guest that runs this many slices without starting a VBlank parks itself.
constexpr std::uint64_t kSliceLimit = 2'000'000;
constexpr int kWordDigits = 8;  // "0x%08X"

// A guest that hands no frame back at its VBlank (it runs on inside an interrupt handler or an
// exception mode) gets the whole next frame to do so; at the VBlank start after that the frame
// ends where the guest is, and the handlers it is in are abandoned. So every slice, and with it
// every request that runs the guest, ends within two frames of guest time: a handler that runs
// wild can hold up a request by guest cycles only, never for good.
constexpr std::uint64_t kVblanksBeforeFrameEnds = 2;

constexpr const char* kNotParked = "core not parked (running/wedged) \xE2\x80\x94 pause first";
constexpr const char* kCommandNames[] = {"paused", "running", "stepping", "quit"};

// The clock restarts at 0 when a state is loaded; a load inside the slice leaves only what ran
// after it. A slice is at most a frame or so, far below the 32-bit ceiling it is held to.
std::uint32_t slice_cycles(std::uint64_t before, std::uint64_t after) {
  const std::uint64_t ran = after >= before ? after - before : after;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ran, std::numeric_limits<std::uint32_t>::max()));
}

// The VBlank count at the start of the slice running now. One slice runs at a time: the worker's,
// or a step_inst on the server's thread while the worker is parked.
std::uint64_t g_slice_start_vblanks = 0;

FrameBoundary end_a_frame_held_too_long() {
  return g_runtime_vblank_starts - g_slice_start_vblanks >= kVblanksBeforeFrameEnds ? FrameBoundary::kEndFrame
                                                                                    : FrameBoundary::kGoOn;
}

}  // namespace

TcpGuestWorker::~TcpGuestWorker() { quit_and_join(); }

bool TcpGuestWorker::start() {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  runtime_set_frame_boundary_check(end_a_frame_held_too_long);
  started_ = pthread_attr_setstacksize(&attr, kGuestStackBytes) == 0 &&
             pthread_create(&thread_, &attr, &TcpGuestWorker::thread_entry, this) == 0;
  pthread_attr_destroy(&attr);
  if (!started_) runtime_set_frame_boundary_check(nullptr);
  return started_;
}

void TcpGuestWorker::quit_and_join() {
  if (!started_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    command_ = kQuit;
    changed_.notify_all();
  }
  // A guest that never reaches a VBlank yield (one looping in an exception mode) still hands
  // control back at the next VBlank start.
  runtime_set_run_end_request(true);
  pthread_join(thread_, nullptr);
  runtime_set_run_end_request(false);
  runtime_set_frame_boundary_check(nullptr);
  started_ = false;
}

void* TcpGuestWorker::thread_entry(void* self) {
  static_cast<TcpGuestWorker*>(self)->loop();
  return nullptr;
}

void TcpGuestWorker::loop() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (command_ == kPause) {
      // The park point: from here until the command changes the worker runs no guest code.
      parked_grant_ = grant_;
      changed_.notify_all();
      changed_.wait_for(lock, kParkedWakeInterval, [this] {
        return command_ != kPause || parked_grant_ != grant_ || slot_pending_.load();
      });
    }
    const int command = command_;
    if (command == kRun || command == kStep) {
      running_grant_ = grant_;
      changed_.notify_all();
    }
    const bool slot_waiting = slot_pending_.load();
    lock.unlock();
    if (slot_waiting) serve_slot();
    if (command == kQuit) return;
    if (command == kPause) continue;

    const bool reached_vblank = run_to_vblank();
    if (reached_vblank) {
      wram_trace_pass_if_new_frame(session_);
      remember_images_if_due(session_);
    }
    lock.lock();
    // The run is over: the worker parks below and nothing runs again. The session ends on the
    // reply of a request in service, or else at once (the run's end watch sees the flag).
    if (runtime_guest_fault_pending()) faulted_ = true;
    if (command == kStep) {
      step_reached_vblank_ = reached_vblank;
      step_done_ = true;
      command_ = kPause;
    } else if (!reached_vblank && command_ == kRun) {
      // A running guest that stopped reaching VBlank parks itself. A step asked for meanwhile
      // is left standing: dropping it would leave its caller waiting for good.
      command_ = kPause;
    }
    changed_.notify_all();
  }
}

bool TcpGuestWorker::run_to_vblank() {
  const std::uint64_t vblank_starts = g_runtime_vblank_starts;
  for (std::uint64_t slice = 0; slice < kSliceLimit; ++slice) {
    run_slice();
    if (slot_pending_.load(std::memory_order_acquire)) serve_slot();
    if (g_runtime_vblank_starts != vblank_starts) return true;
    // Once the guest faulted or a stop was asked every slice yields at once: nothing would come
    // of running on.
    if (runtime_guest_fault_pending() || g_frame_present_quit) return false;
  }
  return false;
}

void TcpGuestWorker::run_slice() {
  const std::uint64_t cycles_before = g_runtime_cycles;
  g_slice_start_vblanks = g_runtime_vblank_starts;
  run_guest_slice(session_);
  g_runtime_unwind_request = false;  // a frame the check ended has unwound to here
  session_.counters.last_step_cycles = slice_cycles(cycles_before, g_runtime_cycles);
}

void TcpGuestWorker::serve_slot() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (slot_ == nullptr || slot_taken_) return;
  const std::function<void()>* body = slot_;
  slot_taken_ = true;
  slot_pending_.store(false);
  lock.unlock();
  (*body)();  // without the lock: the body may itself ask for the run state
  lock.lock();
  slot_ = nullptr;
  slot_taken_ = false;
  slot_done_ = true;
  changed_.notify_all();
}

bool TcpGuestWorker::with_machine(const std::function<void()>& body) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!started_ || parked_locked()) {
    lock.unlock();
    body();
    return true;
  }
  slot_ = &body;
  slot_taken_ = false;
  slot_done_ = false;
  slot_pending_.store(true, std::memory_order_release);
  changed_.notify_all();
  if (!changed_.wait_for(lock, kParkWait, [this] { return slot_done_; })) {
    if (!slot_taken_) {  // withdrawn: the worker never saw it
      slot_ = nullptr;
      slot_pending_.store(false);
      return false;
    }
    changed_.wait(lock, [this] { return slot_done_; });  // it refers to the caller's objects
  }
  slot_done_ = false;
  return true;
}

std::uint64_t TcpGuestWorker::hand_over_locked(Command command) {
  command_ = command;
  ++grant_;
  changed_.notify_all();
  return grant_;
}

bool TcpGuestWorker::step() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (faulted_) return false;
  step_done_ = false;
  hand_over_locked(kStep);
  changed_.wait(lock, [this] { return step_done_; });
  return step_reached_vblank_;
}

bool TcpGuestWorker::step_inst(std::string& error) {
  {
    // Parked is checked under the lock: the slice must never run beside the worker. A guest
    // running freely is not stopped for one slice: the client pauses first. One that was asked
    // to pause and is on its way gets the park wait to arrive.
    std::unique_lock<std::mutex> lock(mutex_);
    if (faulted_) return false;
    if (command_ != kPause || !changed_.wait_for(lock, kParkWait, [this] { return parked_locked(); })) {
      error = kNotParked;
      return false;
    }
  }
  run_slice();
  if (!runtime_guest_fault_pending()) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  faulted_ = true;
  return false;
}

std::string TcpGuestWorker::guest_fault() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The worker set the flag under this lock after the fault's line was stored.
  return faulted_ ? runtime_guest_fault_line() : std::string();
}

void TcpGuestWorker::resume() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (faulted_) return;
  const bool was_parked = parked_locked();
  const std::uint64_t grant = hand_over_locked(kRun);
  // "running" is the reply: a parked worker has taken the run by then, so a request right after
  // it meets a guest that runs and must be parked again.
  if (was_parked) changed_.wait_for(lock, kParkWait, [this, grant] { return running_grant_ >= grant; });
}

bool TcpGuestWorker::park_locked(std::unique_lock<std::mutex>& lock) {
  if (command_ == kRun) command_ = kPause;
  changed_.notify_all();
  return changed_.wait_for(lock, kParkWait, [this] { return parked_locked(); });
}

void TcpGuestWorker::pause() {
  std::unique_lock<std::mutex> lock(mutex_);
  park_locked(lock);
}

bool TcpGuestWorker::park(std::string& error) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (park_locked(lock)) return true;
  error = kNotParked;
  return false;
}

std::string TcpGuestWorker::run_status() {
  int command = kPause;
  bool parked = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    command = command_;
    parked = parked_locked();
  }
  std::string text;
  debug::JsonWriter w(text);
  w.begin_object().member("ok", true).member("run", kCommandNames[command]).member("parked", parked);
  w.key("pc").hex(g_cpu.R[15], kWordDigits, "0x", true).key("cpsr").hex(g_cpu.cpsr, kWordDigits, "0x", true);
  w.member("frame", session_.ppu->frame_count).member("vblank_starts", static_cast<std::uint64_t>(g_runtime_vblank_starts));
  w.end_object();
  return text;
}

}  // namespace gbavantro

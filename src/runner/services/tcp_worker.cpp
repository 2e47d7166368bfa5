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
// exception mode) gets the whole next frame to do so; at the VBlank start after that the request
// that runs it is over where the guest is: the worker parks right there, inside the handler's host
// frames, and the next request goes on from exactly that point. A request that began parked
// there is over at the next VBlank start. So every request that runs the guest ends within two
// frames of guest time, and a handler that runs wild holds a request up by guest cycles only.
constexpr std::uint64_t kVblanksBeforeFrameEnds = 2;

constexpr const char* kNotParked = "core not parked (running/wedged) \xE2\x80\x94 pause first";
constexpr const char* kCommandNames[] = {"paused", "running", "stepping", "quit", "stepping", "unwinding"};

// The clock restarts at 0 when a state is loaded; a load inside the slice leaves only what ran
// after it. A slice is at most a frame or so, far below the 32-bit ceiling it is held to.
std::uint32_t slice_cycles(std::uint64_t before, std::uint64_t after) {
  const std::uint64_t ran = after >= before ? after - before : after;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(ran, std::numeric_limits<std::uint32_t>::max()));
}

// The worker whose guest runs; one per process. The runtime's hooks reach it through this.
TcpGuestWorker* g_worker = nullptr;

FrameBoundary park_at_frame_boundary() { return g_worker->at_frame_boundary(); }
void park_at_handler_slice_end() { g_worker->at_handler_slice_end(); }

}  // namespace

TcpGuestWorker::~TcpGuestWorker() { quit_and_join(); }

bool TcpGuestWorker::start() {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  g_worker = this;
  runtime_set_frame_boundary_check(park_at_frame_boundary);
  runtime_set_handler_slice_hook(park_at_handler_slice_end);
  started_ = pthread_attr_setstacksize(&attr, kGuestStackBytes) == 0 &&
             pthread_create(&thread_, &attr, &TcpGuestWorker::thread_entry, this) == 0;
  pthread_attr_destroy(&attr);
  if (!started_) remove_hooks();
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
  remove_hooks();
  started_ = false;
}

void TcpGuestWorker::remove_hooks() {
  runtime_set_frame_boundary_check(nullptr);
  runtime_set_handler_slice_hook(nullptr);
  g_worker = nullptr;
}

void* TcpGuestWorker::thread_entry(void* self) {
  static_cast<TcpGuestWorker*>(self)->loop();
  return nullptr;
}

void TcpGuestWorker::loop() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (command_ == kUnwind) command_ = kPause;  // nothing to unwind from here
    if (command_ == kPause) {
      // The park point: from here until the command changes the worker runs no guest code.
      parked_grant_ = grant_;
      changed_.notify_all();
      changed_.wait_for(lock, kParkedWakeInterval, [this] {
        return command_ != kPause || parked_grant_ != grant_ || slot_pending_.load();
      });
    }
    const int command = command_;
    const bool slot_waiting = slot_pending_.load();
    if (command == kRun || command == kStep || command == kStepInst) begin_request_locked(false);
    lock.unlock();
    if (slot_waiting) serve_slot();
    if (command == kQuit) return;
    if (command == kPause || command == kUnwind) continue;

    const bool reached_vblank = run_request();
    if (reached_vblank) {
      wram_trace_pass_if_new_frame(session_);
      remember_images_if_due(session_);
    }
    lock.lock();
    finish_request_locked(reached_vblank);
  }
}

void TcpGuestWorker::begin_request_locked(bool inside_guest) {
  // The hand-over is taken: a resume waiting for it may answer.
  running_grant_ = grant_;
  changed_.notify_all();
  serving_ = command_;
  request_open_ = true;
  request_vblanks_ = g_runtime_vblank_starts;
  slice_from_cycles_ = g_runtime_cycles;  // a request begun inside the guest reports from here
  request_bound_vblanks_ = request_vblanks_ + (inside_guest ? 1 : kVblanksBeforeFrameEnds);
}

void TcpGuestWorker::finish_request_locked(bool reached_vblank) {
  // The run is over: the worker parks and nothing runs again. The session ends on the reply of a
  // request in service, or else at once (the run's end watch sees the flag).
  if (runtime_guest_fault_pending()) faulted_ = true;
  changed_.notify_all();
  if (!request_open_) return;  // answered already, inside the guest
  request_open_ = false;
  if (command_ == kStep || command_ == kStepInst) {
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

// The request in service may change inside the slices: one whose bound comes inside an
// interrupt handler is answered there, and the next one begins there.
bool TcpGuestWorker::run_request() {
  for (std::uint64_t slice = 0; slice < kSliceLimit; ++slice) {
    run_slice();
    if (slot_pending_.load(std::memory_order_acquire)) serve_slot();
    if (!request_open_ || serving_ == kStepInst) return false;  // answered, or its one slice ran
    if (g_runtime_vblank_starts != request_vblanks_) return true;
    // Once the guest faulted or a stop was asked every slice yields at once: nothing would come
    // of running on.
    if (runtime_guest_fault_pending() || g_frame_present_quit) return false;
  }
  return false;
}

void TcpGuestWorker::run_slice() {
  slice_from_cycles_ = g_runtime_cycles;
  run_guest_slice(session_);
  g_runtime_unwind_request = false;  // an unwind asked from a park inside the guest is done
  // A slice that parked inside the guest reports only what ran since the last request began.
  session_.counters.last_step_cycles = slice_cycles(slice_from_cycles_, g_runtime_cycles);
}

FrameBoundary TcpGuestWorker::at_frame_boundary() {
  // A fault ends the frames itself; an answered request is unwinding.
  if (runtime_guest_fault_pending() || !request_open_) return FrameBoundary::kGoOn;
  std::unique_lock<std::mutex> lock(mutex_);
  // A step is over at its bound, a single slice at any boundary; a free run goes on unless a
  // pause or the end was asked.
  const bool over = serving_ == kStepInst || (serving_ == kStep && g_runtime_vblank_starts >= request_bound_vblanks_) ||
                    command_ == kPause || command_ == kQuit;
  if (!over) {
    lock.unlock();
    if (slot_pending_.load(std::memory_order_acquire)) serve_slot();
    return FrameBoundary::kGoOn;
  }
  return park_inside_guest(lock);
}

void TcpGuestWorker::at_handler_slice_end() {
  // Only a single slice ends at every handler dispatch; a quit or a pause waits for the frame
  // boundary, as everywhere else.
  if (!request_open_ || serving_ != kStepInst) return;
  std::unique_lock<std::mutex> lock(mutex_);
  switch (park_inside_guest(lock)) {
    case FrameBoundary::kGoOn:
      return;
    case FrameBoundary::kEndFrame:
      g_runtime_unwind_request = true;
      return;
    case FrameBoundary::kEndRun:
      g_frame_present_quit = true;
      return;
  }
}

// The request in service is over inside the guest: it is answered, and the worker waits here,
// with the guest's host frames below it, for the next one. Requests that run the guest go on from
// here; a state save or load first unwinds every frame to the loop (the state must not be taken
// or replaced under live frames), and so does the end of the session.
FrameBoundary TcpGuestWorker::park_inside_guest(std::unique_lock<std::mutex>& lock) {
  // What the end of a slice records, for the replies: the slice goes on after the park.
  session_.counters.frame = session_.ppu->frame_count;
  session_.counters.last_step_cycles = slice_cycles(slice_from_cycles_, g_runtime_cycles);
  finish_request_locked(g_runtime_vblank_starts != request_vblanks_);
  inside_guest_ = true;
  const FrameBoundary answer = wait_inside_guest(lock);
  inside_guest_ = false;
  return answer;
}

FrameBoundary TcpGuestWorker::wait_inside_guest(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (command_ == kPause) {
      parked_grant_ = grant_;  // parked here, inside the guest
      changed_.notify_all();
      changed_.wait_for(lock, kParkedWakeInterval, [this] { return command_ != kPause || slot_pending_.load(); });
    }
    if (slot_pending_.load()) {
      lock.unlock();
      serve_slot();
      lock.lock();
      continue;
    }
    switch (command_) {
      case kPause:
        continue;
      case kQuit:
        return FrameBoundary::kEndRun;
      case kUnwind:
        command_ = kPause;  // parks again at the top of the loop
        return FrameBoundary::kEndFrame;
      default:
        begin_request_locked(true);
        return FrameBoundary::kGoOn;
    }
  }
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
  // The worker runs the slice: it may be parked inside an interrupt handler's host frames, which
  // no other thread can go on with. A guest running freely is not stopped for one slice: the
  // client pauses first. One that was asked to pause and is on its way gets the park wait to
  // arrive.
  std::unique_lock<std::mutex> lock(mutex_);
  if (faulted_) return false;
  if (command_ != kPause || !changed_.wait_for(lock, kParkWait, [this] { return parked_locked(); })) {
    error = kNotParked;
    return false;
  }
  step_done_ = false;
  hand_over_locked(kStepInst);
  changed_.wait(lock, [this] { return step_done_; });
  return !faulted_;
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
  park_locked(lock);
  if (parked_locked() && parked_inside_guest_locked()) {
    // A state is saved or loaded with no guest frames live: the worker unwinds to its loop
    // first, and is parked again only once it acknowledges from there. The unwind leaves every
    // register as it is; the guest goes on inside its handler.
    hand_over_locked(kUnwind);
    changed_.wait_for(lock, kParkWait, [this] { return parked_locked() && !parked_inside_guest_locked(); });
  }
  if (parked_locked() && !parked_inside_guest_locked()) return true;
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

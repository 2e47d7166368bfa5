// The guest worker of a "--tcp" run. The main thread serves the debug protocol; this thread runs
// all guest code, on command: paused (parked), running freely, stepping one frame, or quitting.
// Commands, the hand-over numbers below and the step result change only under one mutex, with one
// condition variable for every wait.
//
// The server never reads a running machine. While the worker is parked the server's thread
// touches the machine directly; while it runs, each read or write is handed to the worker through
// a one-entry slot and done between two guest slices, with the server waiting for it.
//
// Parked is a handshake, not a flag set earlier: every hand-over to the worker (a run, a step, a
// single slice, an unwind) takes the next number, and the worker is parked only once it has
// acknowledged the latest number from a park point with the command still "pause". So a worker
// that was parked before a "continue" never passes for parked while it runs the frame that
// follows, nor one unwinding from inside a handler before it is back at its loop.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "runtime/core/runtime_hooks.h"

namespace gbavantro {

struct GameSession;

class TcpGuestWorker {
 public:
  explicit TcpGuestWorker(GameSession& session) : session_(session) {}
  ~TcpGuestWorker();
  TcpGuestWorker(const TcpGuestWorker&) = delete;
  TcpGuestWorker& operator=(const TcpGuestWorker&) = delete;

  // Starts the thread, paused, on a stack as large as the main guest thread's. False when no
  // such thread could be made.
  bool start();
  // Asks the worker to end and waits for it.
  void quit_and_join();

  // The server's callbacks.
  bool step();       // one frame: true when a VBlank started, false after the slice limit
  // One slice, run by the worker once it is parked. Refused, with the reason in error and nothing
  // run, while the guest runs freely or when it did not park within the park wait; false with
  // error empty when the guest faulted.
  bool step_inst(std::string& error);
  // Returns once the worker has left its park point on this hand-over (or after the park wait).
  void resume();
  void pause();  // returns once parked, or after the park wait
  // Parks the worker for a state save or load; false with the reason when it did not park.
  bool park(std::string& error);
  std::string run_status();  // reads the machine: call it where the machine may be read
  // The line of the guest fault that ended the run, empty while none has. After a fault the
  // worker stays parked and steps run nothing.
  std::string guest_fault();
  bool with_machine(const std::function<void()>& body);

  // The runtime's hooks, on the worker's thread inside the guest: a frame boundary the VBlank
  // yield could not act on (inside an interrupt handler or an exception mode), and the end of a
  // handler's dispatch. Where the request in service is over, the worker answers it and parks
  // right there until the next one.
  FrameBoundary at_frame_boundary();
  void at_handler_slice_end();

 private:
  enum Command : int { kPause = 0, kRun = 1, kStep = 2, kQuit = 3, kStepInst = 4, kUnwind = 5 };

  static void* thread_entry(void* self);
  void loop();
  void remove_hooks();
  // The request in service now (a run, a step, a single slice), begun at the top of the loop or
  // inside the guest; answered when it is over, wherever that is.
  void begin_request_locked(bool inside_guest);
  void finish_request_locked(bool reached_vblank);
  // Slices until the open request is over (a VBlank started, its one slice ran, it was answered
  // inside the guest) or the slice limit; true on a VBlank.
  bool run_request();
  // One guest slice, its cycles kept for the replies that report them.
  void run_slice();
  FrameBoundary park_inside_guest(std::unique_lock<std::mutex>& lock);
  FrameBoundary wait_inside_guest(std::unique_lock<std::mutex>& lock);
  void serve_slot();
  bool parked_locked() const { return command_ == kPause && parked_grant_ == grant_; }
  // Hands the guest to the worker with a command that runs it or moves it; the hand-over's number.
  std::uint64_t hand_over_locked(Command command);
  bool parked_inside_guest_locked() const { return inside_guest_; }
  // Asks a running worker to park and waits, at most the park wait; true once it is parked.
  bool park_locked(std::unique_lock<std::mutex>& lock);

  GameSession& session_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int command_ = kPause;
  // The number of the latest hand-over; the one the worker last acknowledged from a park point;
  // the one it last took to run the guest.
  std::uint64_t grant_ = 0;
  std::uint64_t parked_grant_ = 0;
  std::uint64_t running_grant_ = 0;
  bool step_done_ = false;
  bool step_reached_vblank_ = true;
  bool faulted_ = false;  // a slice met a guest fault: the run is over
  bool inside_guest_ = false;  // parked with the guest's host frames below the worker
  // The request in service; the worker's thread alone reads and writes these.
  int serving_ = kPause;
  bool request_open_ = false;
  std::uint64_t request_vblanks_ = 0;        // VBlank starts when it began
  // The cycle clock where what the replies report began: the slice's start, or that of a request
  // begun inside the guest, since the slice it goes on was reported up to there.
  std::uint64_t slice_from_cycles_ = 0;
  std::uint64_t request_bound_vblanks_ = 0;  // where a frame boundary inside a handler ends it
  // The one-entry slot: a body waiting to run on this thread, whether it was taken, whether it
  // finished. pending mirrors "a body waits" for the check between slices without the mutex.
  const std::function<void()>* slot_ = nullptr;
  bool slot_taken_ = false;
  bool slot_done_ = false;
  std::atomic<bool> slot_pending_{false};

  pthread_t thread_{};
  bool started_ = false;
};

}  // namespace gbavantro

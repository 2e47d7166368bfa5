// The one-entry request slot between the observe server's thread and the game's thread. The
// server thread puts a request in and waits; the host pump serves it between frames. Only one
// request waits at a time, and the end of the run releases a waiting one with "shutting down".
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace gbavantro {

class ObserveSlot {
 public:
  enum class Kind { kSave, kLoad, kMachine };
  // Lives on the requesting thread's stack while it waits.
  struct Request {
    Kind kind = Kind::kMachine;
    std::string path;
    const std::function<void()>* body = nullptr;
    bool done = false;
    bool ok = false;
    std::string error;
  };

  // Waits until the request was served (its ok flag and error) or the run ends ("shutting
  // down"); refused at once with "another request pending" while the slot is taken.
  bool submit(Request& request, std::string& error);
  // Game thread: runs `run` on the waiting request, under the slot's lock. A load is held back
  // while loads_allowed is false.
  // True when a load was left waiting because loads are not allowed now.
  bool serve(bool loads_allowed, const std::function<void(Request&)>& run);
  // Every later or waiting request gets "shutting down".
  void shut_down();
  // True on the game's thread while it serves a request: a body asking for the machine again
  // already has it.
  static bool serving_here();
  bool occupied() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool shutting_down_ = false;
  Request* slot_ = nullptr;
};

}  // namespace gbavantro

/*
 * Polls a child every 5 ms without reaping it and kills it once the limit has passed; either way
 * the caller still has to reap it.
 */
#include "support/child_end.h"

#include <sys/wait.h>

#include <csignal>
#include <thread>

namespace gbavantro::testing {

bool ended_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Zeroed because waitid with WNOHANG also returns 0 when nothing has ended; si_pid then stays
    // 0.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  return false;
}

}  // namespace gbavantro::testing

/*
 * Runs test steps as an unprivileged user when the suite itself is root. Privileges are dropped
 * for good, so this happens only in forked children and the test process stays root. Handing over
 * a folder changes the owner of the whole tree, then sends a probe child to try the access as that
 * user and report through a pipe. A step run later in its own child reports through its exit
 * status instead, because assertion failures recorded there never reach the parent's memory.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace gbavantro::testing {
namespace fs = std::filesystem;

namespace {

// What the probe child sends back: the step that failed and its errno.
enum class ProbeStage : int { fine, become, reach };
struct ProbeReply {
  ProbeStage stage = ProbeStage::fine;
  int error = 0;
};

std::string user_name() { return "user " + std::to_string(kUnprivilegedUser); }

// Forks a child that becomes the unprivileged user and opens folder for reading, writing and
// passing through, as a step there would.
ProbeReply probe_as_unprivileged_user(const fs::path& folder) {
  ProbeReply reply;
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return ProbeReply{ProbeStage::become, errno};
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    ProbeReply mine;
    if (!become_unprivileged_user()) {
      mine = ProbeReply{ProbeStage::become, errno};
    } else if (::access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
      // access checks the real user ID, not the effective one; it gives the right answer here
      // because the change of user sets both.
      mine = ProbeReply{ProbeStage::reach, errno};
    }
    const bool sent = ::write(pipe_ends[1], &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine);
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  if (child < 0) {
    reply = ProbeReply{ProbeStage::become, errno};
  } else if (::read(pipe_ends[0], &reply, sizeof reply) != static_cast<ssize_t>(sizeof reply)) {
    reply = ProbeReply{ProbeStage::become, EIO};
  }
  ::close(pipe_ends[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return reply;
}

bool give(const fs::path& path) { return ::lchown(path.c_str(), kUnprivilegedUser, kUnprivilegedGroup) == 0; }

}  // namespace

bool running_as_root() { return ::geteuid() == 0; }

bool become_unprivileged_user() {
  // The order matters: once the user ID is dropped, the process may no longer change its groups.
  // Setting the real, effective and saved IDs together leaves no way back to root.
  return ::setgroups(0, nullptr) == 0 &&
         ::setresgid(kUnprivilegedGroup, kUnprivilegedGroup, kUnprivilegedGroup) == 0 &&
         ::setresuid(kUnprivilegedUser, kUnprivilegedUser, kUnprivilegedUser) == 0;
}

std::string hand_to_unprivileged_user(const fs::path& folder) {
  // Links are given themselves and never followed: a planted link to a device stays root's.
  std::error_code ec;
  bool given = give(folder);
  for (fs::recursive_directory_iterator it(folder, ec), end; given && !ec && it != end; it.increment(ec)) {
    given = give(it->path());
  }
  if (!given || ec) {
    // An error from walking the tree is in ec; a failed change of owner leaves ec clear and its
    // reason in errno.
    const int error = ec ? ec.value() : errno;
    return "the test folder cannot be given to " + user_name() + ": " + std::strerror(error);
  }
  const ProbeReply reply = probe_as_unprivileged_user(folder);
  switch (reply.stage) {
    case ProbeStage::fine: return "";
    case ProbeStage::become:
      return "this system does not let the test become " + user_name() + ": " + std::strerror(reply.error);
    case ProbeStage::reach:
      return user_name() + " cannot reach " + folder.string() + " (" + std::strerror(reply.error) +
             "): a folder above it is closed to other users; point TMPDIR at one that is not";
  }
  return "";
}

void run_without_root(const std::function<void()>& step) {
  if (!running_as_root()) {
    step();
    return;
  }
  std::fflush(nullptr);  // or the child would print again what is still buffered here
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << "fork: " << std::strerror(errno);
  if (child == 0) {
    int code = 0;
    if (!become_unprivileged_user()) {
      std::fprintf(stderr, "cannot become %s: %s\n", user_name().c_str(), std::strerror(errno));
      // A child that could not change user exits with 2, one whose step failed with 1; the parent
      // treats both as failure.
      code = 2;
    } else {
      step();
      code = ::testing::Test::HasFailure() ? 1 : 0;
    }
    std::fflush(nullptr);
    ::_exit(code);  // no destructors: the parent's fixtures still own the folder
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An exit status exists only for a child that exited by itself, so death by a signal is handled
  // first.
  if (WIFSIGNALED(status)) {
    ADD_FAILURE() << "the step run as " << user_name() << " was ended by signal " << WTERMSIG(status);
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step run as " << user_name()
                                      << " failed; its own failures are printed above";
  }
}

}  // namespace gbavantro::testing

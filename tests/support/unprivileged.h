// Root opens any file whatever its mode, so a test of a file its owner cannot read means nothing
// when the suite runs as root. Such a test hands its folder to an unprivileged user and does the
// reading as that user: a forked step here, or the program run_program starts with
// ProgramRun::without_root. Where this machine cannot do that, the case skips and says why.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace gbavantro::testing {

// nobody and nogroup on Debian: owns nothing, belongs to no other group.
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

bool running_as_root();

// Makes folder and everything in it (links themselves, never what they point to) the
// unprivileged user's, so a step running as that user may read, write and replace there what an
// owner may. Empty when done; otherwise why not: the change of owner failed, the system refuses
// to make a process that user, or a folder above this one is closed to other users.
std::string hand_to_unprivileged_user(const std::filesystem::path& folder);

// Becomes the unprivileged user for good: no supplementary groups, then the group, then the
// user. Only system calls, for a forked child of a process with other threads; false when the
// system refuses.
bool become_unprivileged_user();

// Runs step where root's powers cannot help it. As root: in a forked child that has become the
// unprivileged user (in a folder handed over as below), waited for here; the child prints its
// own assertion failures, and any of them or a crash fails the current case here too. As anyone
// else: here, as it is.
void run_without_root(const std::function<void()>& step);

}  // namespace gbavantro::testing

// Running as root, hands folder to the unprivileged user, or skips the current case saying why
// that is impossible here. Does nothing for any other user.
#define GBAVANTRO_HAND_TO_UNPRIVILEGED_USER(folder)                                            \
  do {                                                                                            \
    if (::gbavantro::testing::running_as_root()) {                                                \
      const std::string why_not = ::gbavantro::testing::hand_to_unprivileged_user(folder);        \
      if (!why_not.empty()) GTEST_SKIP() << "root reads any file, and " << why_not;               \
    }                                                                                             \
  } while (false)

#include "runner/support/failing_rename.h"

#include <cerrno>
#include <dlfcn.h>

namespace gbavantro::testing {
std::atomic<bool> g_fail_rename{false};
}

// Defined in the executable, this wins over the C library's rename for every caller in it.
extern "C" int rename(const char* from, const char* to) noexcept {
  if (gbavantro::testing::g_fail_rename) {
    errno = EXDEV;
    return -1;
  }
  using RenameFn = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<RenameFn>(::dlsym(RTLD_NEXT, "rename"));
  return real(from, to);
}

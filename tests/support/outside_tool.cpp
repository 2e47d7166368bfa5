/*
 * Searches PATH by hand for an executable, and reads the CI variable that decides whether a
 * missing one skips or fails a test.
 */
#include "support/outside_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace gbavantro::testing {

std::string find_outside_tool(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (true) {
    // With PATH "/a::/b" the candidates for "x" are "/a/x", "./x" and "/b/x", in that order; the
    // entry without a colon after it is the last.
    const std::size_t colon = rest.find(':');
    // An empty entry is the working folder, as for the shell.
    std::string candidate = colon == 0 || rest.empty() ? std::string(".") : std::string(rest.substr(0, colon));
    candidate += '/';
    candidate += name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

bool skips_fail_the_run() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace gbavantro::testing

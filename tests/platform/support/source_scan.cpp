/*
 * Walks folder trees and gathers the lines a caller's predicate flags, reading each file line by
 * line and keeping no state between calls.
 */
#include "platform/support/source_scan.h"

#include <fstream>

namespace gbavantro::testing {

namespace fs = std::filesystem;

std::string without_comment(const std::string& line) {
  const std::size_t at = line.find("//");
  return at == std::string::npos ? line : line.substr(0, at);
}

std::vector<SourceFinding> scan_sources(const fs::path& root, const std::vector<std::string>& tops,
                                        const std::map<std::string, const char*>& allowed,
                                        const std::function<bool(const std::string&)>& flagged) {
  std::vector<SourceFinding> found;
  for (const std::string& top : tops) {
    // A top folder that does not exist throws here instead of passing as a scan without findings;
    // the order of files within a top is unspecified.
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
      // Forward slashes on every platform, so a key like "tests/a.cpp" in allowed matches.
      const std::string relative = entry.path().lexically_relative(root).generic_string();
      if (allowed.count(relative) != 0) continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        // The predicate sees the cut line, but the finding keeps the whole one.
        if (flagged(without_comment(line))) found.push_back({relative, number, line});
      }
    }
  }
  return found;
}

}  // namespace gbavantro::testing

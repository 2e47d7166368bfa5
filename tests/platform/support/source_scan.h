// The scan under the source rules: every line of the project's C and C++ sources under some
// top folders, comments cut off, tested by a rule's predicate.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gbavantro::testing {

// A source line a rule flagged: the file relative to the project, its 1-based line, the line.
struct SourceFinding {
  std::string file;
  int line;
  std::string text;
};

// The line up to its first "//".
std::string without_comment(const std::string& line);

// The lines of the .cpp, .h and .c files under root/<each of tops> for which flagged() holds on
// the line without its comment; files named (relative to root) in allowed are skipped.
std::vector<SourceFinding> scan_sources(const std::filesystem::path& root, const std::vector<std::string>& tops,
                                        const std::map<std::string, const char*>& allowed,
                                        const std::function<bool(const std::string&)>& flagged);

}  // namespace gbavantro::testing

// The layout of a golden file: for each case a header line "== <case name>", a line
// "-- <instruction text>", then the generated text exactly as emitted.
#pragma once

#include <string>
#include <vector>

namespace gbavantro::testing {

inline constexpr const char* kGoldenCaseMark = "== ";
inline constexpr const char* kGoldenTextMark = "-- ";

struct GoldenEntry {
  std::string name;
  std::string code;
};

// Splits a golden file into its cases; the instruction-text line is not part of the code.
inline std::vector<GoldenEntry> parse_golden(const std::string& text) {
  std::vector<GoldenEntry> entries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind(kGoldenCaseMark, 0) == 0) {
      entries.push_back({line.substr(3), ""});
    } else if (!entries.empty() && !(line.rfind(kGoldenTextMark, 0) == 0 && entries.back().code.empty())) {
      entries.back().code += line + "\n";
    }
  }
  return entries;
}

}  // namespace gbavantro::testing

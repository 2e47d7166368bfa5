/*
 * Splits text into views of its lines, which stay valid only while the text does, and copies them
 * into bounded chunks.
 */
#include "platform/text_lines.h"

namespace gbavantro::platform {

std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> line_chunks(std::string_view text, std::size_t max_chars) {
  std::vector<std::string> out;
  for (std::string_view line : text_lines(text)) {
    // Running once before the test gives an empty line its one empty chunk. With max_chars 2,
    // "abcde" gives "ab", "cd", "e"; with 0 the loop stops after one empty chunk.
    do {
      const std::string_view chunk = line.substr(0, max_chars);
      line.remove_prefix(chunk.size());
      out.emplace_back(chunk.substr(0, chunk.find('\0')));
    } while (!line.empty() && max_chars > 0);
  }
  return out;
}

}  // namespace gbavantro::platform

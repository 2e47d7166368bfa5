// Lines of a text file read whole, as a reader with a fixed line buffer would take them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gbavantro::platform {

// The text cut at line feeds (the line feed dropped), each line cut again into chunks of at
// most max_chars characters, as fgets with a buffer of max_chars + 1 takes them. A NUL byte ends
// the text of its chunk. A final line feed does not start another chunk.
std::vector<std::string> line_chunks(std::string_view text, std::size_t max_chars);

// The text cut at line feeds (the line feed dropped); a final line feed starts no further line.
std::vector<std::string_view> text_lines(std::string_view text);

}  // namespace gbavantro::platform

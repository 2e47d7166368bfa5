/*
 * Turns objdump's text listing into records by cutting each line at its colon and tabs. Lines that
 * lack this shape, such as headings and labels, are skipped. A file that cannot be opened gives an
 * empty result with no separate error, so callers should treat an empty listing as a failure.
 */
#include "armv4t/support/objdump_listing.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace armv4t::testing {
namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool is_hex(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::vector<ListingLine> read_objdump_listing(const std::string& path) {
  std::vector<ListingLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    // "  address:\tencoding \tmnemonic\toperands\t@ comment"
    const auto colon = text.find(":\t");
    // A label line such as "00000000 <start>:" has no tab after its colon and is dropped here.
    if (colon == std::string::npos) continue;
    const std::string address = trim(text.substr(0, colon));
    if (!is_hex(address)) continue;
    const auto encoding_end = text.find('\t', colon + 2);
    if (encoding_end == std::string::npos) continue;

    ListingLine line;
    line.address = static_cast<std::uint32_t>(std::strtoul(address.c_str(), nullptr, 16));
    std::istringstream words(text.substr(colon + 2, encoding_end - colon - 2));
    std::string word;
    while (words >> word) {
      // Each hex group becomes one entry, so "f000 f801" gives two Thumb halfwords and "e1a00000"
      // one ARM word.
      if (!is_hex(word)) break;
      line.encoding.push_back(static_cast<std::uint32_t>(std::strtoul(word.c_str(), nullptr, 16)));
    }
    if (line.encoding.empty()) continue;

    std::string rest = text.substr(encoding_end + 1);
    // Text that begins with a comment mark, as on undefined encodings, is cut to nothing and
    // leaves the mnemonic empty.
    const auto comment = rest.find_first_of("@;");
    if (comment != std::string::npos) rest = rest.substr(0, comment);
    rest = trim(rest);
    const auto gap = rest.find_first_of(" \t");
    line.mnemonic = gap == std::string::npos ? rest : rest.substr(0, gap);
    line.operands = gap == std::string::npos ? "" : trim(rest.substr(gap));
    lines.push_back(line);
  }
  return lines;
}

}  // namespace armv4t::testing

#include "gen_config.h"

#include <charconv>
#include <cstdio>

#include "c_names.h"

namespace gbavantro::gen {
namespace {

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t begin = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > begin) words.push_back(line.substr(begin, i - begin));
  }
  return words;
}

bool parse_u64(std::string_view word, std::uint64_t* out) {
  int base = 10;
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    word.remove_prefix(2);
    base = 16;
  }
  if (word.empty()) return false;
  const auto result = std::from_chars(word.data(), word.data() + word.size(), *out, base);
  return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

bool parse_u32(std::string_view word, std::uint32_t* out) {
  std::uint64_t value = 0;
  if (!parse_u64(word, &value) || value > UINT32_MAX) return false;
  *out = static_cast<std::uint32_t>(value);
  return true;
}

bool parse_mode(std::string_view word, CpuMode* out) {
  if (word == "arm") *out = CpuMode::ARM;
  else if (word == "thumb") *out = CpuMode::THUMB;
  else return false;
  return true;
}

// The rest of the line after `first` words, as one name (may hold spaces).
std::string rest_of(const std::vector<std::string_view>& words, std::size_t first) {
  std::string out;
  for (std::size_t i = first; i < words.size(); ++i) {
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

class LineParser {
 public:
  LineParser(const std::vector<std::string_view>& words, GenConfig& config) : w_(words), c_(config) {}

  // Empty result: the line was accepted.
  std::string parse() {
    const std::string_view directive = w_[0];
    if (directive == "seed" || directive == "entry" || directive == "omit") return parse_seed(directive);
    if (directive == "function") return parse_function();
    if (directive == "data" || directive == "exclude") return parse_range(directive);
    if (directive == "copy") return parse_copy();
    if (directive == "max_functions") return parse_max();
    return "unknown directive \"" + std::string(directive) + "\"";
  }

 private:
  std::string parse_seed(std::string_view directive) {
    SeedLine seed;
    if (w_.size() != 3) return std::string(directive) + " needs <addr> <arm|thumb>";
    if (!parse_u32(w_[1], &seed.addr)) return "bad address \"" + std::string(w_[1]) + "\"";
    if (!parse_mode(w_[2], &seed.mode)) return "mode must be arm or thumb";
    if (!aligned(seed.addr, seed.mode)) return "address is not aligned for its mode";
    seed.is_explicit = directive == "entry";
    (directive == "omit" ? c_.omits : c_.seeds).push_back(seed);
    return {};
  }

  std::string parse_function() {
    NamedFunction fn;
    if (w_.size() != 5) return "function needs <addr> <arm|thumb> <category> <file>";
    if (!parse_u32(w_[1], &fn.addr)) return "bad address \"" + std::string(w_[1]) + "\"";
    if (!parse_mode(w_[2], &fn.mode)) return "mode must be arm or thumb";
    if (!aligned(fn.addr, fn.mode)) return "address is not aligned for its mode";
    if (is_bios_address(fn.addr)) return "named functions belong to the cartridge";
    fn.category = std::string(w_[3]);
    fn.file = std::string(w_[4]);
    if (!is_c_identifier("gf_" + fn.category)) return "category \"" + fn.category + "\" is not a C identifier";
    if (!is_file_stem(fn.file)) return "file \"" + fn.file + "\" must be lower-case letters, digits and _";
    c_.functions.push_back(fn);
    return {};
  }

  std::string parse_range(std::string_view directive) {
    AddressRange range;
    if (w_.size() < 3) return std::string(directive) + " needs <start> <end>";
    if (!parse_u32(w_[1], &range.start) || !parse_u32(w_[2], &range.end)) return "bad address";
    if (range.end <= range.start) return "range end must lie above its start";
    range.name = rest_of(w_, 3);
    (directive == "data" ? c_.data : c_.excludes).push_back(range);
    return {};
  }

  std::string parse_copy() {
    CodeCopy copy;
    if (w_.size() < 4) return "copy needs <dest> <src> <size>";
    if (!parse_u32(w_[1], &copy.dest) || !parse_u32(w_[2], &copy.src) || !parse_u32(w_[3], &copy.size)) {
      return "bad number";
    }
    if (copy.size == 0 || copy.dest > UINT32_MAX - copy.size) return "copy size out of range";
    copy.name = rest_of(w_, 4);
    c_.copies.push_back(copy);
    return {};
  }

  std::string parse_max() {
    if (w_.size() != 2 || !parse_u64(w_[1], &c_.max_functions)) return "max_functions needs one number";
    return {};
  }

  static bool aligned(std::uint32_t addr, CpuMode mode) { return addr % mode_instr_size(mode) == 0; }

  const std::vector<std::string_view>& w_;
  GenConfig& c_;
};

}  // namespace

bool parse_gen_config(std::string_view text, GenConfig* config, std::string* error) {
  std::size_t line_no = 0;
  while (!text.empty()) {
    ++line_no;
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;
    const std::string reason = LineParser(words, *config).parse();
    if (!reason.empty()) {
      *error = "line " + std::to_string(line_no) + ": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace gbavantro::gen

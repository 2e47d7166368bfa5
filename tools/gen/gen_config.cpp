/*
 * Turns configuration text into entries of a GenConfig, one line at a time. Stripped of its
 * comment and outer blanks, a line opens a proposal table, adds a key to the open one, or is a
 * directive that LineParser checks and stores in one step. A table gathers its values as text and
 * is checked as a whole only when the next header, a directive or the end of the text closes it.
 * Both classes report through a returned string, empty for success, and parse_gen_config adds the
 * line number. Entries are appended, so several texts can fill one config.
 */
#include "gen_config.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

#include "c_names.h"

namespace gbavantro::gen {
namespace {

// The words are views into the line, so they hold only as long as the text behind it does.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t begin = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Trailing blanks leave begin at the end of the line; without this test they would add an
    // empty word and upset the word counts.
    if (i > begin) words.push_back(line.substr(begin, i - begin));
  }
  return words;
}

// Accepts a word only if all of it is a number that fits. A bare "0x" is too short for the prefix
// rule, so it is read as decimal, stops at the x and fails.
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
  // Reading 64 bits first lets 0x100000000 be refused here instead of wrapping to 0.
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
    // Words are joined by one space, so a run of blanks inside a name shrinks to one.
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

// Checks one directive line and stores it. The line must hold at least one word, because parse()
// reads the first without a test.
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
    // An exact count, so stray words after the mode are an error; data, exclude and copy take such
    // words as a name instead.
    if (w_.size() != 3) return std::string(directive) + " needs <addr> <arm|thumb>";
    if (!parse_u32(w_[1], &seed.addr)) return "bad address \"" + std::string(w_[1]) + "\"";
    if (!parse_mode(w_[2], &seed.mode)) return "mode must be arm or thumb";
    // Needs the mode parsed first: 0x08000002 is a valid Thumb address but not an ARM one.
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
    // Tested together with its prefix because the category is only a piece of the final name: a
    // leading digit, as in gf_2d, is no obstacle.
    if (!is_c_identifier("gf_" + fn.category)) return "category \"" + fn.category + "\" is not a C identifier";
    if (!is_file_stem(fn.file)) return "file \"" + fn.file + "\" must be lower-case letters, digits and _";
    c_.functions.push_back(fn);
    return {};
  }

  std::string parse_range(std::string_view directive) {
    AddressRange range;
    if (w_.size() < 3) return std::string(directive) + " needs <start> <end>";
    if (!parse_u32(w_[1], &range.start) || !parse_u32(w_[2], &range.end)) return "bad address";
    // The end is exclusive, so equal bounds would describe an empty range and are refused too.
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
    // Subtracting avoids a sum that could wrap: dest 0xFFFFFF00 passes with size 0xFF and fails
    // with 0x100. The zero test comes first.
    if (copy.size == 0 || copy.dest > UINT32_MAX - copy.size) return "copy size out of range";
    copy.name = rest_of(w_, 4);
    c_.copies.push_back(copy);
    return {};
  }

  std::string parse_max() {
    // Written straight into the config rather than appended, so the last such line wins, across
    // several texts as well.
    if (w_.size() != 2 || !parse_u64(w_[1], &c_.max_functions)) return "max_functions needs one number";
    return {};
  }

  static bool aligned(std::uint32_t addr, CpuMode mode) { return addr % mode_instr_size(mode) == 0; }

  const std::vector<std::string_view>& w_;
  GenConfig& c_;
};

// The text before a '#' that is not inside a quoted value.
std::string_view strip_comment(std::string_view line) {
  // The quote state keeps the '#' in note = "bug #3". A quote left open hides a later '#' too, and
  // that text stays in the line.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == '#' && !quoted) return line.substr(0, i);
  }
  return line;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// One [[extra_func]] or [[jump_table]] table of a run's proposal, from its header on.
class ProposalTable {
 public:
  ProposalTable(std::string_view kind, std::size_t line) : kind_(kind), line_(line) {}

  std::size_t line() const { return line_; }

  // `key = value`; empty result: accepted.
  std::string add(std::string_view key, std::string_view value) {
    if (!known(key)) return "[[" + kind_ + "]] has no key \"" + std::string(key) + "\"";
    // A repeated key is refused here, before the map assignment below could silently replace the
    // first value.
    if (values_.count(std::string(key)) != 0) return "key \"" + std::string(key) + "\" given twice";
    if (value.empty()) return "key \"" + std::string(key) + "\" has no value";
    if (value.front() == '"') {
      // The size test catches a lone quote, which is both first and last character. An empty pair
      // "" passes and is stored as an empty string, unlike a missing value.
      if (value.size() < 2 || value.back() != '"') return "unterminated string";
      value = value.substr(1, value.size() - 2);
    }
    values_[std::string(key)] = std::string(value);
    return {};
  }

  // The table as seeds or a jump table of the config; empty result: accepted.
  std::string finish(GenConfig& c) const { return kind_ == "extra_func" ? finish_function(c) : finish_table(c); }

 private:
  bool known(std::string_view key) const {
    // A note is accepted in both kinds of table but no finish method reads it.
    if (key == "addr" || key == "note") return true;
    if (kind_ == "extra_func") return key == "mode";
    return key == "stride" || key == "count" || key == "format" || key == "entries_mode";
  }

  // Null means the key was not given, which lets the finish methods tell a required key from one
  // that falls back to a default.
  const std::string* value(const char* key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }

  std::string finish_function(GenConfig& c) const {
    SeedLine seed;
    const std::string* addr = value("addr");
    const std::string* mode = value("mode");
    if (addr == nullptr || mode == nullptr) return "[[extra_func]] needs addr and mode";
    if (!parse_u32(*addr, &seed.addr)) return "bad address \"" + *addr + "\"";
    if (!parse_mode(*mode, &seed.mode)) return "mode must be arm or thumb";
    if (seed.addr % mode_instr_size(seed.mode) != 0) return "address is not aligned for its mode";
    // is_explicit keeps its default of false, so the result equals that of a plain seed line.
    c.seeds.push_back(seed);
    return {};
  }

  std::string finish_table(GenConfig& c) const {
    JumpTableLine table;
    const std::string* addr = value("addr");
    const std::string* count = value("count");
    if (addr == nullptr || count == nullptr) return "[[jump_table]] needs addr and count";
    if (!parse_u32(*addr, &table.addr)) return "bad address \"" + *addr + "\"";
    // A count of zero must stop here, since count - 1 below would wrap round to a huge number.
    if (!parse_u32(*count, &table.count) || table.count == 0) return "count must be a number above 0";
    if (const std::string* stride = value("stride"); stride != nullptr) {
      // A smaller stride would make neighbouring 4-byte entries overlap; a larger one skips bytes
      // between them.
      if (!parse_u32(*stride, &table.stride) || table.stride < kJumpTableEntryBytes) {
        return "stride must be a number of at least 4";
      }
    }
    if (const std::string* format = value("format"); format != nullptr && *format != "abs32") {
      return "the only table format is \"abs32\"";
    }
    if (const std::string* mode = value("entries_mode"); mode != nullptr && *mode != "auto") {
      if (!parse_mode(*mode, &table.mode)) return "entries_mode must be auto, arm or thumb";
      table.auto_mode = false;
    }
    // Start of the last entry, in 64 bits so that the product cannot wrap: addr 0x08000100, stride
    // 8 and count 3 give 0x08000110. The highest start allowed is 0xFFFFFFFC, whose four bytes
    // just fit.
    const std::uint64_t last = std::uint64_t{table.addr} + std::uint64_t{table.stride} * (table.count - 1);
    if (last > UINT32_MAX - (kJumpTableEntryBytes - 1)) return "table runs past the address space";
    c.jump_tables.push_back(table);
    return {};
  }

  static constexpr std::uint32_t kJumpTableEntryBytes = 4;

  std::string kind_;
  std::size_t line_ = 0;
  std::map<std::string, std::string> values_;
};

}  // namespace

bool parse_gen_config(std::string_view text, GenConfig* config, std::string* error) {
  std::size_t line_no = 0;
  std::optional<ProposalTable> table;
  const auto fail = [&](std::size_t line, const std::string& reason) {
    *error = "line " + std::to_string(line) + ": " + reason;
    return false;
  };
  // Succeeds without effect when no table is open. Reason and line are taken before the reset
  // destroys the table, and an error names the table's header line, not the line that closed it.
  const auto close_table = [&]() {
    const std::string reason = table ? table->finish(*config) : std::string();
    const std::size_t line = table ? table->line() : 0;
    table.reset();
    return reason.empty() ? true : fail(line, reason);
  };
  while (!text.empty()) {
    ++line_no;
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The last line may lack a newline; dropping all that is left then ends the loop.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    // Must go before trimming, which removes only spaces and tabs, or a CRLF file would leave the
    // return character on its last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(strip_comment(line));
    // Blank and comment lines leave an open table open.
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (!close_table()) return false;
      if (line == "[[extra_func]]" || line == "[[jump_table]]") {
        // Cuts two brackets from either end, leaving extra_func or jump_table as the kind.
        table.emplace(line.substr(2, line.size() - 4), line_no);
        continue;
      }
      return fail(line_no, "unknown table " + std::string(line));
    }
    // Only an open table makes '=' special. The split is at the first one, so a value may hold
    // more.
    if (const std::size_t eq = line.find('='); table && eq != std::string_view::npos) {
      const std::string reason = table->add(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
      if (!reason.empty()) return fail(line_no, reason);
      continue;
    }
    if (!close_table()) return false;
    const std::vector<std::string_view> words = split_words(line);
    const std::string reason = LineParser(words, *config).parse();
    if (!reason.empty()) return fail(line_no, reason);
  }
  // A table that runs to the end of the text has had no later line to close it.
  return close_table();
}

}  // namespace gbavantro::gen

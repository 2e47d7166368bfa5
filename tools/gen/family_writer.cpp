/*
 * Turns a finished family into the complete set of generated files and puts them on disk.
 * render_family works in memory: it checks the layout, builds and checks the dispatch rows,
 * renders tables and code, and only then plans the shards, because the plan weighs the final text.
 * Code is grouped by file stem, and a ROM range with too much text is halved until its parts are
 * small enough or reach the least span. write_family_files takes the resulting map and writes the
 * files whose content has changed.
 */
#include "family_writer.h"

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <tuple>
#include <vector>

#include "dispatch_rows.h"
#include "family_text.h"
#include "platform/atomic_file.h"

namespace gbavantro::gen {
namespace {

// A linker takes an object out of a static library only to resolve a symbol. The reference to
// kGbaSymbolMap makes it take the symbol table, and with it the constructor that nothing calls by
// name.
constexpr const char* kSymbolAnchor =
    "\n/* Links the symbol table, and its start-up registration, wherever this table is linked. */\n"
    "#include \"runtime/core/symbol_lookup.h\"\n"
    "extern const GbaSymbolEntry kGbaSymbolMap[];\n"
    "const GbaSymbolEntry* const gf_cartridge_symbols_anchor = kGbaSymbolMap;\n";

struct CodeFile {
  std::string stem;
  std::string text;
  std::size_t instructions = 0;
  std::size_t guest_bytes = 0;
  std::optional<std::uint32_t> rom_offset;  // set where the file keeps its place in the image
};

struct RenderedFunction {
  std::uint32_t start = 0;
  std::string text;
  std::size_t instructions = 0;
  std::size_t guest_bytes = 0;
};

struct FileGroup {
  std::optional<std::uint32_t> rom_offset;
  std::vector<RenderedFunction> functions;  // in address order
};

// A range of 0x8000 bytes can be halved three times before it reaches this span. A part this small
// stays whole however long its text is.
constexpr std::uint32_t kMinSplitSpan = 0x1000;

std::string function_text(const FamilyFunction& f, const Family& family) {
  const GuestImage& image = f.bios ? family.bios : family.rom;
  char head[160];
  std::snprintf(head, sizeof head, "/* %s: %s 0x%08X-0x%08X */\nvoid %s(void) {\n", f.host_name.c_str(),
                f.fn.mode == CpuMode::THUMB ? "Thumb" : "ARM", f.fn.start, f.fn.end, f.host_name.c_str());
  return head +
         emit_function_body_str(f.fn, image.bytes.data(), image.bytes.size(), image.base, family.names, nullptr,
                                nullptr) +
         "}\n\n";
}

// Uses the same spelling as cart_file_for, so an unsplit range keeps the name it was grouped
// under. Fixed-width hex makes string order equal address order. The halves of
// rom_08010000_08017fff are rom_08010000_08013fff and rom_08014000_08017fff.
std::string range_stem(std::uint32_t first, std::uint32_t span) {
  char stem[40];
  std::snprintf(stem, sizeof stem, "rom_%08x_%08x", first, first + span - 1);
  return stem;
}

CodeFile make_file(std::string stem, const std::vector<RenderedFunction>& functions,
                   std::optional<std::uint32_t> rom_offset, const ImageDigests& digests) {
  CodeFile file{std::move(stem), file_banner(digests) + "#include \"family.h\"\n\n", 0, 0, rom_offset};
  for (const RenderedFunction& f : functions) {
    file.text += f.text;
    file.instructions += f.instructions;
    file.guest_bytes += f.guest_bytes;
  }
  return file;
}

// Counts function text only; the banner and include line that make_file adds are not held against
// the split limit.
std::size_t text_size(const std::vector<RenderedFunction>& functions) {
  std::size_t size = 0;
  for (const RenderedFunction& f : functions) size += f.text.size();
  return size;
}

// The part that holds the range's first byte keeps the range's place among the shards; the
// other parts are placed by weight.
void split_range(std::vector<RenderedFunction> functions, std::uint32_t first, std::uint32_t span,
                 std::optional<std::uint32_t> rom_offset, std::size_t split_text_bytes, const ImageDigests& digests,
                 std::vector<CodeFile>* out) {
  // An empty half gives no file. If the lower half is the empty one, the range's offset is dropped
  // with it, and the upper part has none.
  if (functions.empty()) return;
  if (span <= kMinSplitSpan || text_size(functions) <= split_text_bytes) {
    out->push_back(make_file(range_stem(first, span), functions, rom_offset, digests));
    return;
  }
  const std::uint32_t half = span / 2;
  // A binary search, so the functions must already be sorted by start; with unsorted input some
  // would land in a file whose name does not cover them.
  const auto middle = std::partition_point(functions.begin(), functions.end(),
                                           [&](const RenderedFunction& f) { return f.start < first + half; });
  // The upper functions are moved out first; the erase then removes only the emptied elements,
  // without copying any text.
  std::vector<RenderedFunction> upper(std::make_move_iterator(middle), std::make_move_iterator(functions.end()));
  functions.erase(middle, functions.end());
  split_range(std::move(functions), first, half, rom_offset, split_text_bytes, digests, out);
  split_range(std::move(upper), first + half, half, std::nullopt, split_text_bytes, digests, out);
}

// Code files in stem order (which is address order for the ROM ranges and their parts);
// functions in each in address order.
std::vector<CodeFile> render_code_files(const Family& family, const ImageDigests& digests,
                                       std::size_t split_text_bytes) {
  std::map<std::string, FileGroup> by_stem;
  for (const auto* list : {&family.cart, &family.bios_functions}) {
    for (const FamilyFunction& f : *list) {
      // Functions join their group in list order, so the order that split_range relies on comes
      // from family.cart itself.
      FileGroup& group = by_stem[f.file];
      const std::size_t count = emitted_addresses(f, f.bios ? family.bios : family.rom).size();
      group.functions.push_back({f.fn.start, function_text(f, family), count,
                                 count * (f.fn.mode == CpuMode::THUMB ? 2 : 4)});
      // Overwriting is harmless, as the functions of a group agree on the offset: check_file_stems
      // keeps configured files out of the rom_ names, and a ROM range stem stands for just one
      // offset.
      group.rom_offset = f.rom_file_offset;
    }
  }
  std::vector<CodeFile> out;
  for (auto& [stem, group] : by_stem) {
    if (group.rom_offset) {
      split_range(std::move(group.functions), kRomBase + *group.rom_offset, kRomFileSpan, group.rom_offset,
                  split_text_bytes, digests, &out);
    } else {
      out.push_back(make_file(stem, group.functions, std::nullopt, digests));
    }
  }
  std::sort(out.begin(), out.end(), [](const CodeFile& a, const CodeFile& b) { return a.stem < b.stem; });
  return out;
}

// Two digits at least, as the build spells them.
std::string shard_file_name(unsigned index) {
  char name[32];
  std::snprintf(name, sizeof name, "shard_%02u.c", index);
  return name;
}

std::string shard_text(unsigned index, const std::vector<std::string>& stems, const ImageDigests& digests) {
  std::string out = file_banner(digests);
  // A C source file must hold at least one declaration, and the typedef provides it without adding
  // a symbol to the object.
  if (stems.empty()) {
    out += "typedef int gf_empty_shard_" + std::to_string(index) + ";\n";
    return out;
  }
  // The code files become one translation unit. Each of them includes family.h, whose include
  // guard makes the repeats harmless.
  for (const std::string& stem : stems) out += "#include \"" + stem + ".c\"\n";
  return out;
}

std::string manifest(const Family& family, const ImageDigests& d, std::size_t cart_rows, std::size_t bios_rows,
                     const std::vector<CodeFile>& code) {
  std::ostringstream out;
  out << "rom_sha1 " << d.rom_sha1 << "\n";
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", d.rom_crc32);
  out << "rom_crc32 " << crc << "\n";
  // The dash stands in for a missing digest, so the line still has two fields.
  out << "bios_sha1 " << (d.bios_sha1.empty() ? "-" : d.bios_sha1) << "\n";
  out << "cartridge_functions " << family.cart.size() << "\ncartridge_rows " << cart_rows << "\n";
  out << "bios_functions " << family.bios_functions.size() << "\nbios_rows " << bios_rows << "\n";
  for (const CodeFile& f : code) out << "file " << f.stem << ".c " << f.instructions << "\n";
  return out.str();
}

}  // namespace

bool render_family(const Family& family, const ImageDigests& digests, const ShardLayout& layout,
                   std::map<std::string, std::string>* files, std::string* error, ShardReport* report) {
  if (layout.shards == 0 || layout.shards > kMaxShards) {
    *error = "the shard count must lie in 1.." + std::to_string(kMaxShards);
    return false;
  }
  // ROM range files start at multiples of 32 KiB, so with such a unit size no range lies across
  // the border of two units. 0x10000 holds two ranges; 0xC000 is refused.
  if (layout.unit_bytes == 0 || layout.unit_bytes % kRomFileSpan != 0) {
    *error = "the unit size must be a positive multiple of " + std::to_string(kRomFileSpan >> 10) + " KiB";
    return false;
  }
  const std::vector<DispatchRow> cart_rows = build_dispatch_rows(family.cart, family.rom);
  const std::vector<DispatchRow> bios_rows = build_dispatch_rows(family.bios_functions, family.bios);
  for (const auto& [rows, count, what] : {std::tuple(&cart_rows, family.cart.size(), "cartridge"),
                                          std::tuple(&bios_rows, family.bios_functions.size(), "BIOS")}) {
    // The count lets the check find functions that have no row at all, which the rows alone cannot
    // show.
    const std::string violation = check_dispatch_rows(*rows, count);
    if (!violation.empty()) {
      *error = std::string(what) + " dispatch table: " + violation;
      return false;
    }
  }

  // The map is cleared only after the layout and both tables have passed, so a refusal leaves the
  // caller's files as they were.
  files->clear();
  (*files)["family.h"] = render_family_header(family, digests);
  (*files)["cartridge_dispatch.c"] = render_dispatch_table(family.cart, cart_rows, "kDispatchTable",
                                                          "kDispatchTableLen", digests, kSymbolAnchor);
  (*files)["bios_dispatch_table.c"] = render_dispatch_table(family.bios_functions, bios_rows, "kBiosDispatchTable",
                                                           "kBiosDispatchTableLen", digests, "");
  (*files)["cartridge_symbols.c"] = render_cartridge_symbols(family, digests);
  (*files)["expected_digests.cpp"] = render_expected_digests(digests);

  const std::vector<CodeFile> code = render_code_files(family, digests, layout.split_text_bytes);
  std::vector<CodeFileLoad> loads;
  for (const CodeFile& f : code) loads.push_back({f.stem, f.text.size(), f.guest_bytes, f.rom_offset});
  const ShardPlan plan = plan_shards(loads, layout);
  // A shard without members gets a file too, so the set of shard names depends on the layout's
  // count and not on the images.
  for (unsigned i = 0; i < layout.shards; ++i) {
    const std::string name = shard_file_name(i);
    (*files)[name] = shard_text(i, plan.members[i], digests);
    // The report is optional and is only ever raised, so the caller has to pass one that starts at
    // zero. Between equal shards the lower index stays.
    if (report && plan.text_bytes[i] > report->largest_text_bytes) {
      report->largest = name;
      report->largest_text_bytes = plan.text_bytes[i];
      report->largest_guest_bytes = plan.guest_bytes[i];
    }
  }
  for (const CodeFile& f : code) (*files)[f.stem + ".c"] = f.text;
  (*files)["family.txt"] = manifest(family, digests, cart_rows.size(), bios_rows.size(), code);
  return true;
}

bool write_family_files(const std::string& folder, const std::map<std::string, std::string>& files,
                        std::string* error) {
  std::error_code ec;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    *error = "cannot create " + folder + ": " + ec.message();
    return false;
  }
  for (const auto& [name, text] : files) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    // Binary mode keeps line endings untranslated, so the comparison is byte for byte.
    std::ifstream old(path, std::ios::binary);
    if (old) {
      const std::string current((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
      // Skipping an equal file keeps its modification time, so a build that goes by timestamps
      // does not compile it again.
      if (current == text) continue;
    }
    // Stops at the first failed write; files written before it stay in the folder. Nothing is
    // deleted either, so files from an earlier run that are no longer in the map remain.
    if (!platform::write_file_atomic(path, std::string_view(text), error)) return false;
  }
  return true;
}

}  // namespace gbavantro::gen

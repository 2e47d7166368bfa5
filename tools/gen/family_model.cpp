/*
 * Builds the family of translated functions from the two images and the configuration.
 * build_family checks sizes and file stems, stores the images, reads the configured jump tables as
 * extra seeds, then runs the finder once per image and gives each surviving function a host name
 * and a file stem. A last pass over both lists refuses bad or repeated names and fills the name
 * map. The images have to be stored before the jump tables are read, since the table words come
 * from them. A failure after that point leaves the family partly filled.
 */
#include "family_model.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_set>

#include "c_names.h"
#include "runtime/emitter/emit_function_scan.h"
#include "runtime/finder/function_finder.h"

namespace gbavantro::gen {
namespace {

constexpr std::uint32_t kEwramFirst = 0x02000000, kEwramLast = 0x02FFFFFF;
constexpr std::uint32_t kIwramFirst = 0x03000000, kIwramLast = 0x03FFFFFF;
constexpr std::uint32_t kRomFirst = kRomBase, kRomLast = 0x0DFFFFFF;

// The runtime's entry points: the cartridge entry and the three BIOS vectors it dispatches.
constexpr std::uint32_t kCartEntry = kRomBase;
constexpr std::uint32_t kBiosResetVector = 0x00, kBiosSwiVector = 0x08, kBiosIrqVector = 0x18;

const char* kReservedStems[] = {"family", "cartridge_dispatch", "bios_dispatch_table", "cartridge_symbols",
                                "bios_recompiled", "expected_digests"};

std::string hex8_lower(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The end is exclusive: a range from 0x100 to 0x200 holds 0x1FF but not 0x200.
bool in_ranges(const std::vector<AddressRange>& ranges, std::uint32_t addr) {
  return std::any_of(ranges.begin(), ranges.end(), [&](const AddressRange& r) { return r.start <= addr && addr < r.end; });
}

struct FinderInput {
  std::vector<FunctionSeed> seeds;
  std::vector<AddressRange> data;
  std::vector<AddressRange> excludes;
  std::vector<CodeCopy> copies;
};

// The finder's result for one image, with excluded code cut away, omitted and empty functions
// dropped.
std::vector<Function> discover(const GuestImage& image, const FinderInput& in, const std::vector<SeedLine>& omits,
                               std::uint64_t max_functions, Family& family, bool bios) {
  FunctionFinder finder(image.bytes.data(), image.bytes.size(), image.base);
  finder.resume_every_instruction = true;  // every instruction of the family can be entered
  // The window covers exactly this image: 1 MiB of cartridge gives 0x08000000 to 0x08100000. The
  // size limits in build_family keep the sum within 32 bits.
  finder.aot_lo = image.base;
  finder.aot_hi = static_cast<std::uint32_t>(image.base + image.bytes.size());
  for (const FunctionSeed& seed : in.seeds) finder.add_seed(seed);
  for (const AddressRange& r : in.data) finder.add_data_range(r.start, r.end, r.name);
  // Excluded code reads as data: no sweep runs into it and no branch into it is followed.
  for (const AddressRange& r : in.excludes) finder.add_data_range(r.start, r.end, "excluded " + r.name);
  for (const CodeCopy& c : in.copies) finder.add_code_copy(c.dest, c.src, c.size, c.name);
  finder.run(max_functions);
  (bios ? family.bios_collisions : family.cart_collisions) += finder.collisions.size();
  family.jump_tables += finder.jump_tables.size();

  // An omit matches a function's exact start and mode; an address in the middle of a function
  // drops nothing.
  std::unordered_set<std::uint64_t> omitted;
  for (const SeedLine& o : omits) omitted.insert(function_key(o.addr, o.mode));
  std::vector<Function> out;
  for (Function& fn : finder.functions) {
    if (in_ranges(in.excludes, fn.start) || omitted.count(function_key(fn.start, fn.mode)) != 0) continue;
    // A range that begins inside the function cuts off everything from there on, including code
    // behind the range. The end only moves down, so the order of the ranges does not matter: 0x100
    // to 0x200 with ranges at 0x180 and 0x140 ends at 0x140 either way.
    for (const AddressRange& r : in.excludes) {
      if (fn.start < r.start && r.start < fn.end) fn.end = r.start;
    }
    if (fn.start >= fn.end) continue;  // nothing to translate
    // A function whose first instruction cannot be decoded would yield no addresses from
    // emitted_addresses, hence no start row, and check_dispatch_rows would refuse the whole table.
    if (!FunctionBytes(fn, image.bytes.data(), image.bytes.size(), image.base).decode_at(fn.start)) continue;
    // Done after the cut, because points that were inside the function may now lie at or past its
    // new end. The start itself is not a resume point.
    std::erase_if(fn.resume_points, [&](std::uint32_t p) { return p <= fn.start || p >= fn.end; });
    out.push_back(std::move(fn));
  }
  return out;
}

std::string cart_file_for(std::uint32_t start) {
  if (start >= kRomFirst && start <= kRomLast) {
    // The mask works because the span is a power of two. A start of 0x08012344 gives 0x08010000
    // and the stem rom_08010000_08017fff.
    const std::uint32_t first = start & ~(kRomFileSpan - 1);
    return "rom_" + hex8_lower(first) + "_" + hex8_lower(first + kRomFileSpan - 1);
  }
  if (start >= kIwramFirst && start <= kIwramLast) return "iwram_relocated_code";
  if (start >= kEwramFirst && start <= kEwramLast) return "ewram_relocated_code";
  return "other_relocated_code";
}

// render_family keeps its output in a map keyed by file name, so a configured stem such as
// shard_03 could replace a generated file. The shard_ and rom_ prefixes are refused whole, since
// the names behind them vary with the layout and the image.
bool check_file_stems(const GenConfig& config, std::string* error) {
  for (const NamedFunction& nf : config.functions) {
    const bool reserved = std::any_of(std::begin(kReservedStems), std::end(kReservedStems),
                                      [&](const char* s) { return nf.file == s; }) ||
                          nf.file.rfind("shard_", 0) == 0 || nf.file.rfind("rom_", 0) == 0;
    if (reserved) {
      *error = "configured file \"" + nf.file + "\" is a name the generator writes itself";
      return false;
    }
  }
  return true;
}

// The 32-bit little-endian word at addr, when all of it lies in the image.
std::optional<std::uint32_t> image_word(const GuestImage& image, std::uint32_t addr) {
  constexpr std::size_t kWordBytes = 4;
  // The order of the tests keeps both subtractions from wrapping. In an image of 0x100 bytes,
  // offset 0xFC passes, while 0xFD leaves only three bytes and fails.
  if (addr < image.base || addr - image.base > image.bytes.size() ||
      image.bytes.size() - (addr - image.base) < kWordBytes) {
    return std::nullopt;
  }
  const std::uint8_t* p = image.bytes.data() + (addr - image.base);
  // Each byte is widened to unsigned before its shift; as a plain int, a high byte of 0x80 or more
  // would be shifted into the sign bit.
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Every entry of the configured jump tables as a seed; false when a table does not lie in the
// image of its address.
bool jump_table_seeds(const std::vector<JumpTableLine>& tables, const Family& family, std::vector<SeedLine>* seeds,
                      std::string* error) {
  for (const JumpTableLine& t : tables) {
    const GuestImage& image = is_bios_address(t.addr) ? family.bios : family.rom;
    for (std::uint32_t i = 0; i < t.count; ++i) {
      const std::optional<std::uint32_t> entry = image_word(image, t.addr + i * t.stride);
      if (!entry) {
        *error = "jump table at 0x" + hex8_lower(t.addr) + " runs outside its image";
        return false;
      }
      // In auto mode bit 0 of the entry picks the instruction set, and the next step clears the
      // alignment bits. 0x08001235 becomes Thumb code at 0x08001234. A table may point into the
      // other image; finder_input sorts the seeds by their own address, not by the table's.
      const CpuMode mode = t.auto_mode ? ((*entry & 1u) != 0 ? CpuMode::THUMB : CpuMode::ARM) : t.mode;
      seeds->push_back({*entry & ~(mode_instr_size(mode) - 1), mode, false});
    }
  }
  return true;
}

// Collects what one finder run needs. Seeds and ranges are shared out between the images by
// address, a range by its start alone, while named functions and code copies go to the cartridge
// run only.
FinderInput finder_input(const GenConfig& config, const std::vector<SeedLine>& table_seeds, bool bios) {
  FinderInput in;
  const auto mine = [&](std::uint32_t addr) { return is_bios_address(addr) == bios; };
  if (bios) {
    in.seeds.push_back({kBiosResetVector, CpuMode::ARM, "bios_reset_vector", 0, false, false});
    in.seeds.push_back({kBiosSwiVector, CpuMode::ARM, "bios_swi_vector", 0, false, false});
    in.seeds.push_back({kBiosIrqVector, CpuMode::ARM, "bios_irq_vector", 0, false, false});
  } else {
    in.seeds.push_back({kCartEntry, CpuMode::ARM, "start_vector", 0, false, false});
    for (const NamedFunction& nf : config.functions) {
      // The address keeps functions of one category apart: category "sound" at 0x08001200 gives
      // sound_08001200.
      in.seeds.push_back({nf.addr, nf.mode, nf.category + "_" + hex8_lower(nf.addr), 0, false, false});
    }
  }
  for (const auto* list : {&config.seeds, &table_seeds}) {
    for (const SeedLine& s : *list) {
      if (mine(s.addr)) in.seeds.push_back({s.addr, s.mode, "", 0, false, s.is_explicit});
    }
  }
  for (const AddressRange& r : config.data) {
    if (mine(r.start)) in.data.push_back(r);
  }
  for (const AddressRange& r : config.excludes) {
    if (mine(r.start)) in.excludes.push_back(r);
  }
  if (!bios) in.copies = config.copies;
  return in;
}

}  // namespace

std::vector<std::uint32_t> emitted_addresses(const FamilyFunction& f, const GuestImage& image) {
  const FunctionBytes bytes(f.fn, image.bytes.data(), image.bytes.size(), image.base);
  std::vector<std::uint32_t> out;
  for (std::uint32_t pc = f.fn.start; pc < f.fn.end; pc += bytes.step()) {
    if (!bytes.decode_at(pc)) break;
    out.push_back(pc);
    // Stops before pc wraps to 0, which would be below the end again and keep the loop running.
    if (pc > UINT32_MAX - bytes.step()) break;
  }
  return out;
}

bool build_family(GuestImage rom, GuestImage bios, bool has_bios, const GenConfig& config, Family* family,
                  std::string* error) {
  if (rom.bytes.empty() || rom.bytes.size() > kMaxRomBytes) {
    *error = "the cartridge image must hold 1 byte to 32 MiB";
    return false;
  }
  if (has_bios && (bios.bytes.empty() || bios.bytes.size() > kMaxBiosBytes)) {
    *error = "the BIOS image must hold 1 byte to 16 KiB";
    return false;
  }
  if (!check_file_stems(config, error)) return false;
  // The bases are set here whatever the caller passed in, because later code finds a byte at
  // address minus base.
  rom.base = kRomBase;
  bios.base = 0;
  family->rom = std::move(rom);
  family->bios = std::move(bios);
  family->has_bios = has_bios;

  std::vector<SeedLine> table_seeds;
  if (!jump_table_seeds(config.jump_tables, *family, &table_seeds, error)) return false;

  // Keyed by address without mode, so a function found at a configured address gets that file in
  // either instruction set. For a repeated address the last entry counts.
  std::unordered_map<std::uint32_t, std::string> configured_files;
  for (const NamedFunction& nf : config.functions) configured_files[nf.addr] = nf.file;

  const FinderInput rom_input = finder_input(config, table_seeds, false);
  for (Function& fn : discover(family->rom, rom_input, config.omits, config.max_functions, *family, false)) {
    FamilyFunction f;
    // BIOS functions below keep the finder's name without this prefix. Both lists end up in one
    // header and share its C names.
    f.host_name = "gf_" + fn.name;
    const auto configured = configured_files.find(fn.start);
    f.file = configured != configured_files.end() ? configured->second : cart_file_for(fn.start);
    // The offset is set only for files named after a ROM range. render_code_files splits just the
    // files that have one, so a configured file stays whole whatever its size.
    if (configured == configured_files.end() && fn.start >= kRomFirst && fn.start <= kRomLast) {
      f.rom_file_offset = (fn.start & ~(kRomFileSpan - 1)) - kRomBase;
    }
    // The move comes last, as the name and start are still read from fn above.
    f.fn = std::move(fn);
    family->cart.push_back(std::move(f));
  }
  if (has_bios) {
    const FinderInput bios_input = finder_input(config, table_seeds, true);
    for (Function& fn : discover(family->bios, bios_input, config.omits, config.max_functions, *family, true)) {
      FamilyFunction f;
      f.host_name = fn.name;
      f.file = "bios_recompiled";
      f.bios = true;
      f.fn = std::move(fn);
      family->bios_functions.push_back(std::move(f));
    }
  }

  // One set spans both lists, so a cartridge function and a BIOS function cannot share a name
  // either. Two equal names would define the same C function twice.
  std::unordered_set<std::string> seen;
  for (const auto* list : {&family->cart, &family->bios_functions}) {
    for (const FamilyFunction& f : *list) {
      if (!is_c_identifier(f.host_name) || !seen.insert(f.host_name).second) {
        *error = "host function name \"" + f.host_name + "\" is not a unique C identifier";
        return false;
      }
      family->names[function_key(f.fn.start, f.fn.mode)] = f.host_name;
    }
  }
  return true;
}

}  // namespace gbavantro::gen

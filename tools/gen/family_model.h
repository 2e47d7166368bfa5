// The translated family before it becomes text: every function the finder discovered in the
// cartridge and BIOS images that survives the configuration, with its host name and the file
// it is written to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gen_config.h"
#include "runtime/emitter/emit_function.h"
#include "runtime/finder/function_finder_types.h"

namespace gbavantro::gen {

inline constexpr std::uint32_t kRomBase = 0x08000000;
inline constexpr std::uint64_t kMaxRomBytes = 32ull << 20;
inline constexpr std::uint64_t kMaxBiosBytes = kBiosEnd;
inline constexpr std::uint32_t kRomFileSpan = 0x8000;  // one source file per 32 KiB of ROM

struct GuestImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t base = 0;
};

struct FamilyFunction {
  Function fn;            // start, source, mode, end and resume points as the emitter reads them
  std::string host_name;  // C linkage name of the host function
  std::string file;       // stem of the source file that holds it
  std::optional<std::uint32_t> rom_file_offset;  // where its ROM range file starts in the image
  bool bios = false;
};

struct Family {
  GuestImage rom;
  GuestImage bios;  // empty when no BIOS was given
  bool has_bios = false;
  std::vector<FamilyFunction> cart;  // sorted by start, then ARM before Thumb
  std::vector<FamilyFunction> bios_functions;
  HostNameMap names;                 // every function of both images
  // Finder reports worth a line on the console.
  std::size_t cart_collisions = 0;
  std::size_t bios_collisions = 0;
  std::size_t jump_tables = 0;
};

// Runs the finder over both images with the configuration and names the result. Fails (with
// a reason) on images of impossible size and on names that are not unique C identifiers.
bool build_family(GuestImage rom, GuestImage bios, bool has_bios, const GenConfig& config, Family* family,
                  std::string* error);

// Guest addresses of the instructions the emitter writes for a function: from its start up to
// its end, stopping where its bytes leave the image.
std::vector<std::uint32_t> emitted_addresses(const FamilyFunction& f, const GuestImage& image);

}  // namespace gbavantro::gen

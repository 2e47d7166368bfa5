// gbavantro-gen --rom <cartridge> [--bios <bios>] [--config <file>]... --out <folder> [--shards <n>]
//               [--unit-kib <k>]
// Translates the images into the source files of one translated family (see gen_config.h for
// the configuration; several files add up, so a BIOS and a cartridge can each bring their own).
// The code is compiled as <n> shards, each k KiB of the ROM (see shard_plan.h).
// Exit code 0 on success, 1 on a failure, 2 on a usage error.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "family_model.h"
#include "family_writer.h"
#include "gba/digest/crc32.h"
#include "gba/digest/sha1.h"
#include "gen_config.h"
#include "host/host_platform.h"

namespace {

using namespace gbavantro::gen;

constexpr const char* kUsage =
    "usage: gbavantro-gen --rom <cartridge> [--bios <bios>] [--config <file>]... --out <folder> [--shards <n>]\n"
    "                     [--unit-kib <k>]\n";
constexpr std::uint64_t kMaxConfigBytes = 16u << 20;

struct Options {
  std::string rom, bios, out;
  std::vector<std::string> configs;
  ShardLayout layout{kDefaultShards, kDefaultUnitBytes};
};

bool parse_unsigned(const char* text, unsigned* value) {
  const auto r = std::from_chars(text, text + std::strlen(text), *value);
  return r.ec == std::errc() && *r.ptr == '\0';
}

bool parse_args(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--rom") o->rom = value;
    else if (arg == "--bios") o->bios = value;
    else if (arg == "--config") o->configs.push_back(value);
    else if (arg == "--out") o->out = value;
    else if (arg == "--shards") {
      if (!parse_unsigned(value, &o->layout.shards)) return false;
    } else if (arg == "--unit-kib") {
      unsigned kib = 0;
      if (!parse_unsigned(value, &kib) || kib > (kMaxRomBytes >> 10)) return false;
      o->layout.unit_bytes = kib << 10;
    } else {
      return false;
    }
  }
  return !o->rom.empty() && !o->out.empty();
}

int fail(const std::string& reason) {
  std::fprintf(stderr, "gbavantro-gen: %s\n", reason.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parse_args(argc, argv, &opt)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  GenConfig config;
  for (const std::string& path : opt.configs) {
    const std::vector<std::uint8_t> text = gbavantro::read_file(path, &error, kMaxConfigBytes);
    if (!error.empty()) return fail(error);
    if (!parse_gen_config(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), &config,
                          &error)) {
      return fail(path + ": " + error);
    }
  }
  GuestImage rom;
  rom.bytes = gbavantro::read_file(opt.rom, &error, kMaxRomBytes);
  if (!error.empty()) return fail(error);
  GuestImage bios;
  const bool has_bios = !opt.bios.empty();
  if (has_bios) {
    bios.bytes = gbavantro::read_file(opt.bios, &error, kMaxBiosBytes);
    if (!error.empty()) return fail(error);
  }

  ImageDigests digests;
  digests.rom_sha1 = gba::sha1(rom.bytes.data(), rom.bytes.size()).hex();
  digests.rom_crc32 = gba::crc32(rom.bytes.data(), rom.bytes.size());
  digests.rom_size = rom.bytes.size();  // the start-up check requires exactly this size
  if (has_bios) digests.bios_sha1 = gba::sha1(bios.bytes.data(), bios.bytes.size()).hex();

  Family family;
  if (!build_family(std::move(rom), std::move(bios), has_bios, config, &family, &error)) return fail(error);
  std::map<std::string, std::string> files;
  ShardReport shards;
  if (!render_family(family, digests, opt.layout, &files, &error, &shards)) return fail(error);
  if (!write_family_files(opt.out, files, &error)) return fail(error);
  std::printf("gbavantro-gen: %zu cartridge and %zu BIOS functions, %zu collisions, %zu jump tables -> %s\n",
              family.cart.size(), family.bios_functions.size(), family.cart_collisions + family.bios_collisions,
              family.jump_tables, opt.out.c_str());
  std::printf("gbavantro-gen: %u shards, the largest %s with %zu KiB of C from %zu KiB of guest code\n",
              opt.layout.shards, shards.largest.c_str(), shards.largest_text_bytes >> 10,
              shards.largest_guest_bytes >> 10);
  // A unit holds one unit of the ROM plus its share of the code outside it; twice that means the
  // build planned too few shards for this image, and one compile may take gigabytes.
  if (shards.largest_guest_bytes > 2 * std::size_t{opt.layout.unit_bytes}) {
    std::fprintf(stderr,
                 "gbavantro-gen: warning: %s holds %zu KiB of guest code, more than twice the unit of %u KiB; "
                 "give the build the image's size (ROM_SIZE of gbavantro_translate) so it plans enough shards\n",
                 shards.largest.c_str(), shards.largest_guest_bytes >> 10, opt.layout.unit_bytes >> 10);
  }
  return 0;
}

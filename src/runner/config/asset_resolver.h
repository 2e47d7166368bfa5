// Finds, reads and verifies the two files the user supplies (the BIOS dump and the game ROM):
// the requested path (used or refused, never replaced by another), else the path remembered
// beside the executable, else the open-file dialog again and again until a file passes or the
// user cancels. A path is remembered only once the caller has run every check on the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/config/args.h"
#include "runner/config/asset_dialogs.h"

namespace gbavantro {

struct AssetSpec {
  const char* display_name = "";     // the kind's name in messages and message-box captions
  const char* dialog_filter = nullptr;  // description/pattern pairs, zero-separated, "" ends
  const char* dialog_title = "";
  const char* cache_file = "";       // remembered-path file, relative to the executable's folder
  std::uint64_t expected_size = 0;   // 0 accepts any size
  const char* expected_sha1 = nullptr;  // hex, any case; null or empty: no SHA-1 check
  std::uint32_t expected_crc32 = 0;  // 0: no CRC-32 check
  bool strict = false;               // a digest mismatch rejects instead of warning
  bool remember = false;             // read the remembered path; remember_asset writes it
  const char* option_name = "";      // the option that names this file, for messages
  std::uint64_t max_size = 0;        // larger files are refused before being read; 0 = no bound
};

struct AssetResult {
  bool ok = false;
  std::string path;  // the path examined last; the accepted one when ok
  std::vector<std::uint8_t> bytes;
  std::string sha1;  // lower-case hex; empty when not read or of the wrong size
  std::uint32_t crc32 = 0;
  std::string warning;  // digest mismatch accepted by a spec that is not strict
  std::string error;
};

// program_path is argv[0] (may be empty): the remembered-path file lives in its folder.
AssetResult resolve_asset(const std::string& requested, const AssetSpec& spec, const std::string& program_path,
                          AssetDialogs& dialogs);
AssetResult resolve_asset(const std::string& requested, const AssetSpec& spec, const std::string& program_path);

// Writes path to the asset's remembered-path file beside the program, when it differs from what
// the file holds. Call once the file passed every check of the run.
void remember_asset(const AssetSpec& spec, const std::string& program_path, const std::string& path);

// Checks one path without searching, asking or remembering.
AssetResult validate_asset_path(const std::string& path, const AssetSpec& spec);

// The game runner's two descriptions. They point into args, which must outlive them.
AssetSpec bios_asset_spec(const Args& args);
AssetSpec rom_asset_spec(const Args& args);

}  // namespace gbavantro

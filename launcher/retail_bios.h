// The one BIOS this program accepts from the launcher: the retail image, exactly 16 KiB, with
// the digest of the BIOS the translated family was built from.
#pragma once

#include <cstdint>
#include <string>

// Result record of a host BIOS verify callback, filled by the host and read by the launcher.
struct VantroLauncherCBiosVerify {
  std::int32_t verified;       // non-zero: an acceptable BIOS
  std::int32_t notice;         // non-zero: show the message in the notice colour
  char message[160];           // for the player, zero-terminated, at most 159 characters
  std::int32_t needs_rebuild;  // valid BIOS the build cannot use until it is regenerated
};

namespace gbavantro_seam {

// Lower-case hex SHA-1 of the retail BIOS; empty when the build pins none.
std::string expected_retail_bios_sha1();

// Clears and fills *result; returns 1, or 0 (record untouched) when result is null. Only
// verified and message are ever set.
int verify_retail_gba_bios(const char* path, VantroLauncherCBiosVerify* result);

}  // namespace gbavantro_seam

// The one BIOS this program accepts from the launcher: the retail image, exactly 16 KiB, with
// the digest of the BIOS the translated family was built from.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/core/launcher_host_records.h"  // VantroLauncherCBiosVerify

namespace gbavantro_seam {

// Lower-case hex SHA-1 of the retail BIOS; empty when the build pins none.
std::string expected_retail_bios_sha1();

// Clears and fills *result; returns 1, or 0 (record untouched) when result is null. Only
// verified and message are ever set.
int verify_retail_gba_bios(const char* path, VantroLauncherCBiosVerify* result);

}  // namespace gbavantro_seam

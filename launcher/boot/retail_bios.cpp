/*
 * Checks a BIOS file against the digest the build expects and reports the outcome in a fixed-size
 * C record. A rejected file still returns 1, so a caller has to look at verified for the verdict
 * and not at the return value.
 */
#include "launcher/boot/retail_bios.h"

#include <algorithm>
#include <cstring>

#include "gba/cart/gba_bios.h"
#include "runner/config/expected_digests.h"

namespace gbavantro_seam {
namespace {

constexpr std::size_t kMessageChars = sizeof(VantroLauncherCBiosVerify::message) - 1;

void set_message(VantroLauncherCBiosVerify* result, const std::string& text) {
  // Text longer than kMessageChars is cut there, which leaves the last byte of the array for the
  // terminator.
  const std::size_t n = std::min(text.size(), kMessageChars);
  std::memcpy(result->message, text.data(), n);
  result->message[n] = '\0';
}

}  // namespace

std::string expected_retail_bios_sha1() { return gbavantro::expected_digests().bios_sha1; }

int verify_retail_gba_bios(const char* path, VantroLauncherCBiosVerify* result) {
  if (result == nullptr) return 0;
  std::memset(result, 0, sizeof *result);
  if (path == nullptr || path[0] == '\0') {
    set_message(result, "Retail Game Boy Advance BIOS required (16 KB).");
    return 1;
  }
  gba::GbaBios bios;
  std::string reason;
  if (bios.load_from_file(path, expected_retail_bios_sha1(), &reason)) {
    result->verified = 1;
    set_message(result, "Retail Game Boy Advance BIOS verified (16 KB).");
  } else {
    set_message(result, reason.empty() ? "Invalid Game Boy Advance BIOS." : reason);
  }
  return 1;
}

}  // namespace gbavantro_seam

// Digests of the ROM and BIOS images that the linked translated family was generated from.
// Translated code only fits the exact images it came from, so the runner, the start-up check
// and the launcher's BIOS verifier all compare against these and never against constants of
// their own.
#pragma once

#include <cstdint>

namespace gbavantro {

struct ExpectedDigests {
  const char* rom_sha1 = "";   // 40 lower-case hex digits; never null
  std::uint32_t rom_crc32 = 0;  // 0 = not known
  const char* bios_sha1 = "";  // 40 lower-case hex digits; never null
  std::uint64_t rom_size = 0;   // bytes of the translated ROM image; 0 = not known
};

// Defined by the translated family the executable links. An empty digest means that no
// translated family is linked (a stand-in definition is in use): nothing is pinned, so the
// runner accepts any image for that field and checks only what the configuration names.
const ExpectedDigests& expected_digests();

}  // namespace gbavantro

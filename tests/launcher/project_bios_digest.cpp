// These tests pin the project's own BIOS as the expected one, so the retail verifier accepts
// exactly build/firmware/vantro_bios.bin.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gba/digest/sha1.h"
#include "runner/config/expected_digests.h"

namespace gbavantro {

const ExpectedDigests& expected_digests() {
  static const std::string bios_sha1 = [] {
    std::ifstream in(GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return gba::sha1(bytes.data(), bytes.size()).hex();
  }();
  static const ExpectedDigests digests{"", 0, bios_sha1.c_str()};
  return digests;
}

}  // namespace gbavantro

/*
 * Builds the inputs the startup tests hand to the game executable. Images are assembled in memory,
 * so a test can hash the very bytes it writes to disk. The demo state comes instead from running
 * the demo in this process.
 */
#include "runner/startup/fixtures.h"

#include <cctype>
#include <fstream>
#include <iterator>

#include "gba/digest/sha1.h"
#include "runner/loop/guest_stack.h"

namespace gbavantro::testing {

// A file that cannot be opened reads as empty, just like one of zero length.
std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string file_text(const std::string& path) {
  const std::vector<std::uint8_t> bytes = file_bytes(path);
  return {bytes.begin(), bytes.end()};
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::string test_name_of(const char* label) {
  std::string name;
  // The cast keeps isalnum defined for negative chars. Labels differing only in punctuation give
  // the same name.
  for (const char* p = label; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

std::string sha1_hex(const std::vector<std::uint8_t>& bytes) { return gba::sha1(bytes.data(), bytes.size()).hex(); }

namespace {

void put_word(std::vector<std::uint8_t>& bytes, std::uint32_t word) {
  // Lowest byte first, as the guest reads it: 0xEAFFFFFE becomes FE FF FF EA.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> cart_with_code(const std::vector<std::uint32_t>& arm_words) {
  std::vector<std::uint8_t> bytes = file_bytes(kDemoRom);
  // Drops the demo's own code, so the first word lands at 0xC0 and the second at 0xC4.
  bytes.resize(kHeaderBytes);
  for (std::uint32_t word : arm_words) put_word(bytes, word);
  return bytes;
}

void write_demo_state(const std::string& path, const std::string& save_path, std::uint64_t frame) {
  run_on_guest_stack([&] {
    GameRunInProcess run;
    if (!run.start({"--rom", kDemoRom, "--bios", kVantroBios, "--save", save_path, "--no-window"})) return 1;
    if (!run.run_frames(frame)) return 1;
    std::string error;
    return run.save_state(path, &error) ? 0 : 1;
  });
}

std::vector<std::uint8_t> uniform_bios(std::uint32_t word) {
  std::vector<std::uint8_t> bytes;
  // The size is a multiple of 4, so the loop stops at exactly 4096 words.
  bytes.reserve(kBiosBytes);
  while (bytes.size() < kBiosBytes) put_word(bytes, word);
  return bytes;
}

}  // namespace gbavantro::testing

// Files a careless or hostile user might hand the game: cartridges with a valid header and code
// of our choosing, BIOS images that never serve an interrupt, and the demo's own images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/snapshot/e2e/support/demo_session.h"

namespace gbavantro::testing {

inline constexpr std::size_t kBiosBytes = 16384;
inline constexpr std::size_t kHeaderBytes = 0xC0;

std::vector<std::uint8_t> file_bytes(const std::string& path);
std::string file_text(const std::string& path);
// Writes the bytes as the whole file, replacing what was there.
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
inline std::vector<std::uint8_t> file_bytes_of_text(const std::string& text) { return {text.begin(), text.end()}; }
std::string sha1_hex(const std::vector<std::uint8_t>& bytes);

// The demo's header (its entry branch jumps to 0xC0) followed by these ARM words at 0xC0.
std::vector<std::uint8_t> cart_with_code(const std::vector<std::uint32_t>& arm_words);

// A state of the demo at `frame`, written in this process (on the game's guest stack) with its
// battery save in save_path.
void write_demo_state(const std::string& path, const std::string& save_path, std::uint64_t frame);

// A table row's label as a test name: every character but a letter or a digit becomes '_'.
std::string test_name_of(const char* label);

// A BIOS whose every word is the same instruction (a branch to itself, or zero).
std::vector<std::uint8_t> uniform_bios(std::uint32_t word);

}  // namespace gbavantro::testing

// The high-level BIOS calls, one function each. Every call reads its inputs from g_cpu, does its
// memory work through the bus functions and returns the cycles it costs; the dispatcher charges
// them with one runtime_tick.
#pragma once

#include <cstdint>

namespace gba::hle {

// Cost of a call that completed without effect (refused parameters) and of the plain calls.
inline constexpr std::uint32_t kPlainCallCycles = 45;

std::uint32_t div(std::int32_t num, std::int32_t den);  // writes R0, R1, R3
std::uint32_t sqrt();
std::uint32_t arctan();
std::uint32_t arctan2();
std::uint32_t get_bios_checksum();
std::uint32_t sound_bias();
std::uint32_t midi_key_to_freq();

std::uint32_t cpu_set();
std::uint32_t cpu_fast_set();
std::uint32_t bg_affine_set();
std::uint32_t obj_affine_set();

std::uint32_t bit_unpack();
std::uint32_t lz77_uncomp(std::uint32_t unit);  // unit 1: bytes (WRAM), 2: halfwords (VRAM)
std::uint32_t huff_uncomp();
std::uint32_t rl_uncomp(std::uint32_t unit);
std::uint32_t diff8_unfilter(std::uint32_t unit);
std::uint32_t diff16_unfilter();

// The BIOS arc-tangent polynomial: result (16 bits) with the inner values it leaves in R1, R3.
struct ArcTanResult {
  std::uint32_t value;  // 16-bit angle
  std::uint32_t a;
  std::uint32_t b;
  std::uint32_t cost;
};
ArcTanResult arctan_poly(std::int32_t x);

// Writes one byte of a halfword-only destination (VRAM): an even byte is held back until its
// odd partner arrives, then both go out as one halfword at the even address.
class HalfwordWriter {
 public:
  void put(std::uint32_t address, std::uint8_t byte);

 private:
  std::uint8_t held_ = 0;
  std::uint32_t held_address_ = 0;
  bool holding_ = false;
};

}  // namespace gba::hle

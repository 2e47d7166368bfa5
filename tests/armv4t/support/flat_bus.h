// A flat test memory for the interpreter: 64 KiB from address 0 (programs and vectors), 256 KiB
// at 0x02000000 and 32 KiB at 0x03000000, no mirrors. Reads elsewhere return 0 and writes are
// dropped; both are counted, as are 16- and 32-bit accesses the interpreter failed to align.
// Access cycles come from a small table that tests set, and every query is logged.
#pragma once

#include <cstdint>
#include <vector>

#include "armv4t/bus.h"

namespace armv4t::testing {

class FlatBus : public Bus {
 public:
  static constexpr std::uint32_t kLowBase = 0x00000000, kLowSize = 0x10000;
  static constexpr std::uint32_t kEwramBase = 0x02000000, kEwramSize = 0x40000;
  static constexpr std::uint32_t kIwramBase = 0x03000000, kIwramSize = 0x8000;

  struct CycleQuery {
    std::uint32_t address;
    std::uint8_t size;
    bool sequential;
  };

  FlatBus();

  std::uint8_t read8(std::uint32_t address) override;
  std::uint16_t read16(std::uint32_t address) override;
  std::uint32_t read32(std::uint32_t address) override;
  void write8(std::uint32_t address, std::uint8_t value) override;
  void write16(std::uint32_t address, std::uint16_t value) override;
  void write32(std::uint32_t address, std::uint32_t value) override;
  std::uint32_t access_cycles(std::uint32_t address, std::uint8_t size,
                              bool sequential) const override;

  // Test access without counting.
  void load(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
  void poke32(std::uint32_t address, std::uint32_t value);
  std::uint32_t peek32(std::uint32_t address) const;
  std::uint8_t peek8(std::uint32_t address) const;

  // Cycles of a non-sequential and a sequential access, per size (index 0 byte, 1 half, 2 word).
  std::uint32_t nonseq_cycles[3] = {1, 1, 1};
  std::uint32_t seq_cycles[3] = {1, 1, 1};
  bool log_cycle_queries = false;
  mutable std::vector<CycleQuery> cycle_queries;

  std::uint32_t stray_accesses = 0;
  std::uint32_t misaligned_accesses = 0;
  std::uint32_t writes = 0;

 private:
  std::uint8_t* find(std::uint32_t address);
  const std::uint8_t* find(std::uint32_t address) const;

  std::vector<std::uint8_t> low_;
  std::vector<std::uint8_t> ewram_;
  std::vector<std::uint8_t> iwram_;
};

}  // namespace armv4t::testing

// A state load must keep the save chip the run configured: a state of another chip kind or size
// is refused before anything changes, or the next flush would write that chip's image (an empty
// one when the configured kind is gone) over the player's save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/snapshot/snapshot.h"
#include "runtime/core/runtime_arm.h"
#include "debug/snapshot/support/test_machine.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kSourceSeed = 3;
constexpr std::uint32_t kTargetSeed = 4;

enum class Chip { none, sram, eeprom_small, eeprom, eeprom_unsized, flash64, flash128 };

void fit(gba::GbaSave& save, Chip chip) {
  save = gba::GbaSave{};
  switch (chip) {
    case Chip::none: break;
    case Chip::sram: save.configure_sram(gba::kSramSizeSmall); break;
    case Chip::eeprom_small: save.configure_eeprom(gba::kEepromSmallSize); break;
    case Chip::eeprom: save.configure_eeprom(gba::kEepromMaxSize); break;
    case Chip::eeprom_unsized: save.configure_eeprom(0); break;  // sized by the first request
    case Chip::flash64: save.configure_flash(gba::kFlashSize64K); break;
    case Chip::flash128: save.configure_flash(gba::kFlashSize128K); break;
  }
}

struct Case {
  Chip state;
  Chip run;
  const char* expected;  // empty: the state loads
};

TEST(StateSaveChip, AnotherKindOrSizeIsRefusedAndChangesNothing) {
  const Case cases[] = {
      {Chip::eeprom, Chip::sram, "state has EEPROM of 8192 bytes, this run has SRAM of 32768 bytes"},
      {Chip::flash64, Chip::flash128, "state has flash of 65536 bytes, this run has flash of 131072 bytes"},
      {Chip::eeprom_small, Chip::eeprom, "state has EEPROM of 512 bytes, this run has EEPROM of 8192 bytes"},
      {Chip::sram, Chip::none, "state has SRAM of 32768 bytes, this run has no save chip"},
      {Chip::none, Chip::sram, "state has no save chip, this run has SRAM of 32768 bytes"},
      {Chip::eeprom_small, Chip::eeprom_small, ""},
      {Chip::flash128, Chip::flash128, ""},
      // A run whose EEPROM has not yet been sized by the game takes either size the game left.
      {Chip::eeprom_small, Chip::eeprom_unsized, ""},
      {Chip::eeprom, Chip::eeprom_unsized, ""},
      {Chip::sram, Chip::eeprom_unsized, "state has SRAM of 32768 bytes, this run has EEPROM of 8192 bytes"},
      // A state taken before the game spoke to its chip keeps the size the run's chip has.
      {Chip::eeprom_unsized, Chip::eeprom_small, ""},
      {Chip::eeprom_unsized, Chip::eeprom, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TestMachine source;
    TestMachine target;
    scramble(source, kSourceSeed);
    scramble(target, kTargetSeed);
    fit(source.bus->save, c.state);
    fit(target.bus->save, c.run);
    scramble_cpu(kSourceSeed);
    const std::vector<std::uint8_t> state = saved_state(source);
    ASSERT_FALSE(state.empty());

    const std::vector<std::uint8_t> before = fingerprint(target);
    std::string error;
    const bool loaded = debug::load_state_bytes(state.data(), state.size(), target.context(), &error);
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(loaded) << error;
      if (c.run == Chip::eeprom_small || c.run == Chip::eeprom) {
        EXPECT_EQ(target.bus->save.eeprom_size, c.run == Chip::eeprom ? gba::kEepromMaxSize : gba::kEepromSmallSize)
            << "the chip's size changed under the game";
        EXPECT_NE(target.bus->save.eeprom_address_bits, 0u);
      }
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, std::string("snapshot: save chip mismatch (") + c.expected + ")");
    EXPECT_EQ(fingerprint(target), before) << "a refused state changed the machine";
  }
}

}  // namespace
}  // namespace gbavantro::testing

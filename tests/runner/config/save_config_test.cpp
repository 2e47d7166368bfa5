// Save type precedence (environment, game.toml, ROM tag) and the sizes each type may have.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "runner/config/save_config.h"

namespace gbavantro {
namespace {

using gba::SaveType;

// One row of the table. A row that must fail has an error text and leaves the last three fields as
// empty placeholders, which are not compared.
struct Case {
  const char* name;
  SaveType detected;
  std::optional<SaveType> configured;
  // 0 means no size was given, so the type's default applies: 8192 for EEPROM, for example.
  std::uint64_t size;
  // Null stands for an unset variable. An empty string is a variable that is set, and it is
  // refused as an unknown type instead of falling through to the next source.
  const char* env;
  // Expected outcome: either an error text or the resolved record.
  const char* error;
  SaveType type;
  std::uint64_t resolved_size;
  SaveTypeSource source;
};

TEST(SaveConfiguration, Precedence) {
  // The type comes from the first source that has one: environment, then config, then ROM tag. The
  // size is checked against whichever type won, so overriding the type to sram while the file
  // still asks for 131072 fails instead of quietly changing the size.
  const Case cases[] = {
      {"env beats all, any case", SaveType::sram, SaveType::eeprom, 0, "FlAsH1M", nullptr, SaveType::flash1m, 131072,
       SaveTypeSource::environment},
      {"env empty fails", SaveType::sram, std::nullopt, 0, "",
       "unknown GBAVANTRO_SAVE_TYPE=\"\" (expected sram|eeprom|flash512|flash1m)", {}, 0, {}},
      {"env not trimmed", SaveType::sram, std::nullopt, 0, " sram",
       "unknown GBAVANTRO_SAVE_TYPE=\" sram\" (expected sram|eeprom|flash512|flash1m)", {}, 0, {}},
      {"env keeps the configured size", SaveType::none, std::nullopt, 131072, "sram",
       "save size 131072 is incompatible with SRAM (expected 32768)", {}, 0, {}},
      {"rom tag", SaveType::sram, std::nullopt, 0, nullptr, nullptr, SaveType::sram, 32768,
       SaveTypeSource::rom_signature},
      {"config eeprom default", SaveType::sram, SaveType::eeprom, 0, nullptr, nullptr, SaveType::eeprom, 8192,
       SaveTypeSource::game_config},
      {"config eeprom 512", SaveType::none, SaveType::eeprom, 512, nullptr, nullptr, SaveType::eeprom, 512,
       SaveTypeSource::game_config},
      {"config eeprom 1024", SaveType::none, SaveType::eeprom, 1024, nullptr,
       "save size 1024 is incompatible with EEPROM (expected 512 or 8192)", {}, 0, {}},
      {"no chip", SaveType::none, std::nullopt, 0, nullptr, nullptr, SaveType::none, 0, SaveTypeSource::rom_signature},
      {"no chip with a size", SaveType::none, std::nullopt, 32768, nullptr,
       "save size 32768 is incompatible with unknown (expected 0)", {}, 0, {}},
      {"flash 64K", SaveType::flash512, std::nullopt, 0, nullptr, nullptr, SaveType::flash512, 65536,
       SaveTypeSource::rom_signature},
      {"64K SRAM cannot be chosen", SaveType::sram, std::nullopt, 65536, nullptr,
       "save size 65536 is incompatible with SRAM (expected 32768)", {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveConfiguration out;
    // 99 is no valid size for any of the chips, so a write to the record on the failing path would
    // show.
    out.size = 99;  // untouched on failure
    std::string error;
    const bool ok = resolve_save_configuration(c.detected, c.configured, c.size, c.env, &out, &error);
    if (c.error) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(out.size, 99u);
    } else {
      // Stops the test here on failure, since the comparisons below would only be reading the 99
      // and the defaults.
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(out.type, c.type);
      EXPECT_EQ(out.size, c.resolved_size);
      EXPECT_EQ(out.source, c.source);
    }
  }
}

TEST(SaveConfiguration, NamesAndNullPointers) {
  SaveType type = SaveType::none;
  // A null output is refused even though the name is valid.
  EXPECT_FALSE(parse_save_type("sram", nullptr));
  EXPECT_FALSE(parse_save_type("flash", &type));
  // The enum has a value for no chip, but it cannot be asked for by name; it comes only from
  // detection.
  EXPECT_FALSE(parse_save_type("none", &type));
  EXPECT_EQ(type, SaveType::none);
  EXPECT_TRUE(parse_save_type("Flash512", &type));
  EXPECT_EQ(type, SaveType::flash512);

  std::string error;
  // The inputs are good here, so the null output alone causes the failure.
  EXPECT_FALSE(resolve_save_configuration(SaveType::sram, std::nullopt, 0, nullptr, nullptr, &error));
  EXPECT_EQ(error, "save configuration output is null");
  // With the error pointer null as well, the call must still return false and not write through
  // it.
  EXPECT_FALSE(resolve_save_configuration(SaveType::sram, std::nullopt, 0, "x", nullptr, nullptr));

  EXPECT_STREQ(save_type_source_name(SaveTypeSource::environment), "environment");
  EXPECT_STREQ(save_type_source_name(SaveTypeSource::game_config), "game-config");
  EXPECT_STREQ(save_type_source_name(SaveTypeSource::rom_signature), "rom-signature");
  // 9 matches no enumerator; the lookup still has to return a printable name.
  EXPECT_STREQ(save_type_source_name(static_cast<SaveTypeSource>(9)), "unknown");
  // EEPROM is the one type here with two sizes: 512 is valid although the default is 8192.
  EXPECT_TRUE(valid_save_size(SaveType::eeprom, 512));
  // An unknown type accepts no size, not even the 0 that its default returns, so the default alone
  // does not prove a type valid.
  EXPECT_FALSE(valid_save_size(static_cast<SaveType>(7), 0));
  EXPECT_EQ(default_save_size(static_cast<SaveType>(7)), 0u);
}

}  // namespace
}  // namespace gbavantro

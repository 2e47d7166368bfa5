// Which save chip the cartridge gets and how large it is. Three sources name the type, in
// falling precedence: GBAVANTRO_SAVE_TYPE, game.toml [save] type, and the save-library tag
// found in the ROM image. The size is game.toml [save] size or the type's default, and must be
// one the type can have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gba/cart/gba_rom_header.h"

namespace gbavantro {

enum class SaveTypeSource : std::uint32_t {
  rom_signature = 0,
  game_config = 1,
  environment = 2,
};

struct SaveConfiguration {
  gba::SaveType type = gba::SaveType::none;
  std::uint64_t size = 0;  // 0 only with type none
  SaveTypeSource source = SaveTypeSource::rom_signature;
  bool size_defaulted = false;  // no size was given: `size` is the type's default
};

// "sram", "eeprom", "flash512", "flash1m" in any letter case, nothing trimmed. There is no name
// for none. On failure (or a null output) returns false and leaves *out untouched.
bool parse_save_type(std::string_view text, gba::SaveType* out);

std::uint64_t default_save_size(gba::SaveType type);
bool valid_save_size(gba::SaveType type, std::uint64_t size);
const char* save_type_source_name(SaveTypeSource source);

// env_save_type is the raw value of GBAVANTRO_SAVE_TYPE (null when unset; set but empty is an
// error, not "unset"). On failure the output is not written and *error (when not null) says why.
// The raw value of GBAVANTRO_SAVE_TYPE for resolve_save_configuration: no switch but a type
// name, taken whenever it is set, even empty. nullopt when unset.
std::optional<std::string> save_type_from_environment();

bool resolve_save_configuration(gba::SaveType detected, std::optional<gba::SaveType> configured,
                                std::uint64_t configured_size, const char* env_save_type,
                                SaveConfiguration* out, std::string* error);

}  // namespace gbavantro

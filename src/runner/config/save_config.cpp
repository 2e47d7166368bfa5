/*
 * Decides the save chip and its size from the detected type, the configuration and the
 * environment. resolve_save_configuration picks the type first, then fills in or checks the size
 * against it, and writes its result only when both fit. The parsing, default and validity helpers
 * it uses hold no state and can be called on their own.
 */
#include "runner/config/save_config.h"

#include "platform/env_switch.h"
#include "runner/config/text_parse.h"

namespace gbavantro {
namespace {

constexpr std::uint64_t kSramSize = 32768;
constexpr std::uint64_t kFlash64KSize = 65536;
constexpr std::uint64_t kFlash128KSize = 131072;
constexpr std::uint64_t kEepromSmallSize = 512;
constexpr std::uint64_t kEepromLargeSize = 8192;

struct SaveTypeName {
  std::string_view name;
  gba::SaveType type;
};

// Names must be lower case here, because parse_save_type lowers its input before comparing.
constexpr SaveTypeName kSaveTypeNames[] = {
    {"sram", gba::SaveType::sram},
    {"eeprom", gba::SaveType::eeprom},
    {"flash512", gba::SaveType::flash512},
    {"flash1m", gba::SaveType::flash1m},
};

// The sizes a type may have, as the refusal spells them.
const char* expected_size_text(gba::SaveType type) {
  // Must list the same sizes as valid_save_size, or the refusal would advise a size that is
  // refused again.
  switch (type) {
    case gba::SaveType::sram: return "32768";
    case gba::SaveType::flash512: return "65536";
    case gba::SaveType::flash1m: return "131072";
    case gba::SaveType::eeprom: return "512 or 8192";
    case gba::SaveType::none: break;
  }
  return "0";
}

// Tells the types that need a size from none, whose size must stay 0.
bool is_chip_type(gba::SaveType type) {
  return type == gba::SaveType::sram || type == gba::SaveType::flash512 ||
         type == gba::SaveType::flash1m || type == gba::SaveType::eeprom;
}

bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

bool parse_save_type(std::string_view text, gba::SaveType* out) {
  if (out == nullptr) return false;
  const std::string lowered = lower_ascii(std::string(text));
  for (const SaveTypeName& entry : kSaveTypeNames) {
    if (lowered == entry.name) {
      *out = entry.type;
      return true;
    }
  }
  return false;
}

std::uint64_t default_save_size(gba::SaveType type) {
  switch (type) {
    case gba::SaveType::sram: return kSramSize;
    case gba::SaveType::flash512: return kFlash64KSize;
    case gba::SaveType::flash1m: return kFlash128KSize;
    // EEPROM is the one type with two valid sizes; the larger is assumed, so a 512-byte chip has
    // to be configured explicitly.
    case gba::SaveType::eeprom: return kEepromLargeSize;
    case gba::SaveType::none: break;
  }
  return 0;
}

bool valid_save_size(gba::SaveType type, std::uint64_t size) {
  switch (type) {
    // A size configured for a cartridge without a save chip is therefore an error, not ignored.
    case gba::SaveType::none: return size == 0;
    case gba::SaveType::sram: return size == kSramSize;
    case gba::SaveType::flash512: return size == kFlash64KSize;
    case gba::SaveType::flash1m: return size == kFlash128KSize;
    case gba::SaveType::eeprom: return size == kEepromSmallSize || size == kEepromLargeSize;
  }
  return false;
}

const char* save_type_source_name(SaveTypeSource source) {
  switch (source) {
    case SaveTypeSource::rom_signature: return "rom-signature";
    case SaveTypeSource::game_config: return "game-config";
    case SaveTypeSource::environment: return "environment";
  }
  return "unknown";
}

std::optional<std::string> save_type_from_environment() {
  return env::value("GBAVANTRO_SAVE_TYPE");  // plain value, acts on presence
}

bool resolve_save_configuration(gba::SaveType detected, std::optional<gba::SaveType> configured,
                                std::uint64_t configured_size, const char* env_save_type,
                                SaveConfiguration* out, std::string* error) {
  if (out == nullptr) return fail(error, "save configuration output is null");

  gba::SaveType type = detected;
  SaveTypeSource source = SaveTypeSource::rom_signature;
  // Tests for presence, not content: an empty value matches no type name and is refused.
  if (env_save_type != nullptr) {
    // An unusable override stops the start-up rather than falling back to another source.
    if (!parse_save_type(env_save_type, &type)) {
      return fail(error, std::string("unknown GBAVANTRO_SAVE_TYPE=\"") + env_save_type +
                             "\" (expected sram|eeprom|flash512|flash1m)");
    }
    source = SaveTypeSource::environment;
  } else if (configured) {
    type = *configured;
    source = SaveTypeSource::game_config;
  }

  // Zero means "not given". Flash1m with size 0 becomes 131072 and is marked as defaulted; flash1m
  // with 65536 is refused. A configured size is also checked against a type from the environment,
  // so overriding the type alone can make the pair invalid.
  std::uint64_t size = configured_size;
  const bool size_defaulted = size == 0 && is_chip_type(type);
  if (size_defaulted) size = default_save_size(type);
  if (!valid_save_size(type, size)) {
    return fail(error, "save size " + std::to_string(size) + " is incompatible with " +
                           gba::save_type_name(type) + " (expected " + expected_size_text(type) + ")");
  }

  // Written only after every check has passed, so a failed call leaves the caller's record as it
  // was.
  out->type = type;
  out->size = size;
  out->source = source;
  out->size_defaulted = size_defaulted;
  return true;
}

}  // namespace gbavantro

/*
 * Fills the launch record with this game's constants and the digests of the linked translated
 * family; fields not set here keep the "not supplied" defaults of RunOptions.
 */
#include "runner/config/launch_description.h"

#include "runner/config/expected_digests.h"

namespace gbavantro {
namespace {

constexpr std::uint16_t kNativeWidth = 240;
constexpr std::uint16_t kNativeHeight = 160;
constexpr float kDensityPixelMm = 0.3f;
constexpr std::uint8_t kFastForwardMultiplier = 4;
constexpr std::uint8_t kRewindIntervalFrames = 15;
constexpr std::int32_t kTouchPadUnset = -1;

}  // namespace

RunOptions game_run_options() {
  const ExpectedDigests& digests = expected_digests();
  RunOptions o;
  o.title = "Velocaria (USA)";
  // Only the pointer is copied, so the digest text must outlive the record.
  o.expected_rom_sha1 = digests.rom_sha1;
  o.expected_rom_crc32 = digests.rom_crc32;
  o.max_view_width = kNativeWidth;
  o.resize_view_max_width = kNativeWidth;
  o.resize_view_max_height = kNativeHeight;
  o.density_pixel_mm = kDensityPixelMm;
  o.assist_default = 1;
  o.fast_forward_multiplier = kFastForwardMultiplier;
  o.rewind_seconds = 0;
  // Has no effect while rewind_seconds is 0, since no history is kept.
  o.rewind_interval = kRewindIntervalFrames;
  o.touch_pad_default = kTouchPadUnset;
  o.gyro_calibration = 1.0f;
  o.region = "USA";
  o.config_name = "game.toml";
  o.default_save_path = "saves/velocaria_usa.sav";
  return o;
}

}  // namespace gbavantro

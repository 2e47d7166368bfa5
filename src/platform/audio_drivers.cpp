/*
 * Decides which SDL audio drivers to offer by looking for traces of each sound system. The
 * environment and the fixed device folder are first gathered into a SoundPlaces; the choice then
 * rests on that struct and the filesystem alone, so a caller can pass places of its own. A file or
 * folder that cannot be examined counts as absent.
 */
#include "platform/audio_drivers.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/env_switch.h"

namespace gbavantro::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAlsaDevices = "/dev/snd";
constexpr std::string_view kPipewireSocket = "pipewire-0";
constexpr std::string_view kPulseSocket = "pulse/native";
// A playback PCM device of the kernel's sound core: pcmC<card>D<device>p (capture ends in 'c').
constexpr std::string_view kPcmPrefix = "pcmC";
constexpr char kPlaybackSuffix = 'p';

// A plain value; unset reads as empty.
std::string plain(const char* variable) { return env::value(variable).value_or(""); }

bool is_socket(const std::string& folder, std::string_view name) {
  if (folder.empty()) return false;
  std::error_code ec;
  // With an error_code, a missing path gives false instead of throwing.
  return fs::is_socket(fs::path(folder) / name, ec);
}

bool has_playback_device(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  // An error from opening the folder or from a later step ends the loop, so an absent folder
  // yields false.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The prefix match guarantees a non-empty name, which back() needs. pcmC0D0p matches; pcmC0D0c
    // does not.
    if (name.starts_with(kPcmPrefix) && name.back() == kPlaybackSuffix) return true;
  }
  return false;
}

}  // namespace

SoundPlaces SoundPlaces::of_this_machine() {
  SoundPlaces places;
  places.runtime_dir = plain("XDG_RUNTIME_DIR");
  places.pipewire_remote = plain("PIPEWIRE_REMOTE");
  places.pulse_server = plain("PULSE_SERVER");
  places.alsa_devices = kAlsaDevices;
  places.pipewire_runtime_dir = plain("PIPEWIRE_RUNTIME_DIR");
  return places;
}

std::string present_audio_drivers(const SoundPlaces& places) {
  std::string drivers;
  const auto add = [&drivers](const char* driver) {
    if (!drivers.empty()) drivers += ',';
    drivers += driver;
  };
  // PipeWire's client library takes the first of its own folder and the session's that is set.
  const std::string& pipewire_dir =
      places.pipewire_runtime_dir.empty() ? places.runtime_dir : places.pipewire_runtime_dir;
  // The order of these tests is the order of the hint: PipeWire and ALSA alone give
  // "pipewire,alsa".
  if (!places.pipewire_remote.empty() || is_socket(pipewire_dir, kPipewireSocket)) add("pipewire");
  if (!places.pulse_server.empty() || is_socket(places.runtime_dir, kPulseSocket)) add("pulseaudio");
  if (has_playback_device(places.alsa_devices)) add("alsa");
  return drivers;
}

}  // namespace gbavantro::platform

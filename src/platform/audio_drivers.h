// The sound systems a game window may play through, read from what this machine shows of them.
#pragma once

#include <string>

namespace gbavantro::platform {

// Where the sound systems show themselves.
struct SoundPlaces {
  std::string runtime_dir;      // $XDG_RUNTIME_DIR: the PipeWire and PulseAudio sockets
  std::string pipewire_remote;  // $PIPEWIRE_REMOTE: a PipeWire server named elsewhere
  std::string pulse_server;     // $PULSE_SERVER: a PulseAudio server named elsewhere
  std::string alsa_devices;     // the kernel's sound devices, /dev/snd
  // $PIPEWIRE_RUNTIME_DIR: where PipeWire's own clients look for its socket; when set it
  // replaces runtime_dir for PipeWire (PulseAudio never reads it).
  std::string pipewire_runtime_dir;

  // The places of this process's environment and machine.
  static SoundPlaces of_this_machine();
};

// SDL's audio drivers worth trying, in SDL's own order of preference, as one comma-separated
// hint; empty when no sound system shows. PipeWire where its socket (pipewire-0) is in its
// runtime folder (PIPEWIRE_RUNTIME_DIR, else XDG_RUNTIME_DIR) or PIPEWIRE_REMOTE names one; PulseAudio where its socket (pulse/native) is
// there or PULSE_SERVER names one; ALSA where the kernel lists a playback device (pcmC*D*p).
// The library probing on its own tries ALSA as well on a machine without a sound card, and
// alsa-lib then prints its own error lines on stderr.
std::string present_audio_drivers(const SoundPlaces& places);

}  // namespace gbavantro::platform

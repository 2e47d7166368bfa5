// The shadow mixer's frame hook: reads the driver's SoundInfo and channel records and retunes
// the voices. The envelope is taken one driver step ahead, so the render ramps across the frame
// toward the volume the driver will use next.
#include <algorithm>

#include "gba/audio_addons/gba_m4a_layout.h"
#include "gba/audio_addons/mp2k_shadow.h"

namespace gba {

namespace {

using m4a::le32;

constexpr std::uint64_t kMinHookDistance = 64;  // closer hooks are repeats, not frames
constexpr std::uint32_t kMinFrameLen = 256;
constexpr std::uint32_t kMaxFrameLen = 8192;
constexpr std::uint32_t kEnvelopeMax = 255;
constexpr std::uint32_t kEnvelopeAttackLimit = 254;  // attack past this reaches full level

// Host copy of one guest channel, taken once per hook so every envelope decision for a voice uses
// the same values.
struct ChannelRecord {
  std::uint8_t status, type, right, left, attack, decay, sustain, release, envelope, echo_volume,
      echo_length;
  std::uint32_t count, frequency, wave;
};

// The caller must have checked that kChReadSize bytes are readable at p; nothing is bounds-checked
// here.
ChannelRecord parse(const std::uint8_t* p) {
  ChannelRecord ch{};
  ch.status = p[m4a::kChStatus];
  ch.type = p[m4a::kChType];
  ch.right = p[m4a::kChRightVolume];
  ch.left = p[m4a::kChLeftVolume];
  ch.attack = p[m4a::kChAttack];
  ch.decay = p[m4a::kChDecay];
  ch.sustain = p[m4a::kChSustain];
  ch.release = p[m4a::kChRelease];
  ch.envelope = p[m4a::kChEnvelope];
  ch.echo_volume = p[m4a::kChEchoVolume];
  ch.echo_length = p[m4a::kChEchoLength];
  ch.count = le32(p + m4a::kChCount);
  ch.frequency = le32(p + m4a::kChFrequency);
  ch.wave = le32(p + m4a::kChWave);
  return ch;
}

// Envelope levels from 0 to 255 at the two ends of the frame's ramp.
struct EnvelopePair {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// The level after the attack peak: one decay step from full, floored at the sustain level.
EnvelopePair after_peak(const ChannelRecord& ch) {
  // Decay is a fraction of 256: decay 128 with sustain 100 gives {255, 127}, while sustain 200
  // gives {255, 200}.
  return {kEnvelopeMax, std::max<std::uint32_t>((ch.decay * kEnvelopeMax) >> 8, ch.sustain)};
}

// The envelope of a channel that is not starting this frame; false when it is silent.
bool running_envelope(const ChannelRecord& ch, EnvelopePair& out) {
  const std::uint32_t env = ch.envelope;
  const std::uint32_t echo = ch.echo_volume;
  // Echo is tested before stop, so a channel with both bits holds its level instead of being
  // released again.
  if ((ch.status & m4a::kStatusEcho) != 0) {
    if (ch.echo_length <= 1) return false;
    out = {env, env};
    return true;
  }
  if ((ch.status & m4a::kStatusStop) != 0) {
    // With envelope 200, release 128 and echo 20, this gives {100, 50}. From envelope 30, n is 15,
    // below the echo level, so the voice holds 20. With no echo it ends once n reaches 0.
    const std::uint32_t n = (env * ch.release) >> 8;
    if (n > echo) {
      out = {n, std::max((n * ch.release) >> 8, echo)};
    } else if (echo > 0) {
      out = {echo, echo};
    } else {
      return false;
    }
    return true;
  }
  switch (ch.status & m4a::kStatusPhaseMask) {
    case m4a::kPhaseAttack:
      // Envelope 100 with attack 100 gives {200, 255}, the second step being capped. From 200 the
      // sum passes the limit, so the pair starts at the peak.
      if (env + ch.attack <= kEnvelopeAttackLimit) {
        out = {env + ch.attack, std::min(env + 2u * ch.attack, kEnvelopeMax)};
      } else {
        out = after_peak(ch);
      }
      return true;
    case m4a::kPhaseDecay: {
      // Envelope 200, decay 128 and sustain 60 give {100, 60}. Once n is no higher than sustain,
      // the level rests on sustain, then on echo if sustain is zero.
      const std::uint32_t n = (ch.decay * env) >> 8;
      if (n > ch.sustain) {
        out = {n, std::max<std::uint32_t>((ch.decay * n) >> 8, ch.sustain)};
      } else if (ch.sustain > 0) {
        out = {ch.sustain, ch.sustain};
      } else if (echo > 0) {
        out = {echo, echo};
      } else {
        return false;
      }
      return true;
    }
    default:  // sustain and release hold their level
      out = {env, env};
      return true;
  }
}

Mp2kShadow::StereoGain channel_volume(std::uint32_t envelope, std::uint32_t master,
                                      const ChannelRecord& ch) {
  // Adding one makes master 15 full scale: envelope 255 stays 255, and a side volume of 128 then
  // gives 127 / 256. The integer shifts drop fractions, so very quiet voices can reach exactly
  // zero.
  const std::uint32_t v = (envelope * (master + 1)) >> 4;
  constexpr float kVolumeScale = 1.0f / 256.0f;
  return {static_cast<float>((v * ch.right) >> 8) * kVolumeScale,
          static_cast<float>((v * ch.left) >> 8) * kVolumeScale};
}

}  // namespace

// Frame timing is updated before the header is checked, so a miss still restarts the frame
// position while leaving voice settings alone.
void Mp2kShadow::frame_hook(const MemView& view, std::uint64_t sample_index,
                            std::uint32_t driver_address) {
  if (!enabled || driver_count == 0) return;
  ++hooks;
  // The first hook to arrive settles which candidate is the driver.
  if (driver_count > 1) {
    driver_ram[0] = driver_address;
    driver_count = 1;
  }

  // Measured from the last accepted hook, so repeats neither restart the ramp nor move its origin.
  // A gap of 100 samples gives a length of 256, and 20000 gives 8192.
  const std::uint64_t distance = sample_index - last_hook_sample;
  if (distance >= kMinHookDistance) {
    last_hook_sample = sample_index;
    frame_pos = 0;
    frame_len = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(distance, kMinFrameLen, kMaxFrameLen));
  }

  std::uint32_t info = 0;
  const std::uint8_t* header = nullptr;
  if (view.u32(m4a::kSoundInfoPointer, info) && m4a::in_work_ram(info)) {
    header = view.slice(info, m4a::kInfoHeaderSize);
  }
  // The null test must come first. The PCM rate must be nonzero because hold_ratio divides by it.
  if (header == nullptr || le32(header + m4a::kInfoIdent) != m4a::kIdentLive ||
      le32(header + m4a::kInfoSamplesPerFrame) == 0 ||
      le32(header + m4a::kInfoPcmRate) == 0) {
    ++misses;  // the voices keep their last settings
    return;
  }

  const std::uint32_t pcm_rate = le32(header + m4a::kInfoPcmRate);
  reverb = header[m4a::kInfoReverb] & m4a::kReverbMask;
  const std::uint32_t master = header[m4a::kInfoMasterVolume] & m4a::kMasterVolumeMask;
  hold_ratio = kMp2kOutputRate / pcm_rate;
  state_valid = true;
  dma_period = static_cast<std::uint8_t>(
      std::clamp<std::uint32_t>(header[m4a::kInfoDmaPeriod], 1, kMp2kMaxDmaPeriod));
  const std::uint32_t channels =
      std::clamp<std::uint32_t>(header[m4a::kInfoChannelCount], 1, m4a::kChannelCount);

  for (std::uint32_t i = 0; i < kMp2kVoices; ++i) {
    Voice& voice = voices[i];
    // Cleared first so that every early continue below leaves the voice silent.
    voice.active = false;
    if (i >= channels) continue;
    const std::uint32_t record = info + m4a::kInfoChannels + m4a::kChannelStride * i;
    const std::uint8_t* bytes = (record >> m4a::kRegionShift) == m4a::kRegionIo
                                    ? nullptr
                                    : view.slice(record, m4a::kChReadSize);
    if (bytes == nullptr) continue;
    const ChannelRecord ch = parse(bytes);
    // Tone-generator channels play on the hardware's own channels, which the sound unit renders.
    if ((ch.status & m4a::kStatusActiveMask) == 0 || (ch.type & m4a::kTypeToneMask) != 0) continue;
    if ((ch.type & m4a::kTypeReverse) != 0) {
      ++unsupported;
      continue;
    }

    EnvelopePair env;
    if ((ch.status & m4a::kStatusStart) != 0) {
      if ((ch.status & m4a::kStatusStop) != 0) continue;
      // Restarts the voice's position and discards its decoded block; running notes skip this and
      // keep their place in the wave.
      if (!note_on(voice, view, ch.type, ch.count, ch.wave)) {
        ++unsupported;
        continue;
      }
      // Attack 60 gives {60, 120}; attack 255 begins at the peak and heads straight into decay.
      env = ch.attack == kEnvelopeMax
                ? after_peak(ch)
                : EnvelopePair{ch.attack, std::min(2u * ch.attack, kEnvelopeMax)};
    } else if (!running_envelope(ch, env)) {
      continue;
    }

    voice.volume_start = channel_volume(env.start, master, ch);
    voice.volume_end = channel_volume(env.end, master, ch);
    // Fixed-rate voices ignore their own frequency and advance at the driver's mixing rate.
    const std::uint32_t rate = (ch.type & m4a::kTypeFixedRate) != 0 ? pcm_rate : ch.frequency;
    // Source samples per output sample, which sample_voice adds to the position after each read.
    voice.step = rate / kMp2kOutputRate;
    voice.active = true;
  }
}

}  // namespace gba

// The mod audio engine through its C interface. The engine is process-wide; every case starts
// from an empty engine and leaves one behind (a stream's source lives on the case's stack), so
// the cases pass one process each or all in one.
#include "gba/audio_addons/mod_audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

namespace priv = gbavantro::mod_audio_engine_private;

// Drives a clip and stream mixer through its C calls and checks the 16-bit samples it leaves in a
// game buffer. A clip is registered, enabled and played, in that order; a stream must also
// register inside an activation and is then addressed by the capability it received. Playback
// advances with each mix, so the order and length of the mixes in a case are part of what it
// expects. level_clip and open_stream bundle the setup steps, and Source feeds the stream a ramp
// whose values show which samples were heard.
constexpr std::int32_t kRate = 65536;

std::vector<std::int16_t> mixed(std::vector<std::int16_t> game) {
  gba_mod_audio_mix(game.data(), game.size());
  return game;
}

// With a silent game buffer the result is the engine's own contribution alone. The call still
// moves clips and the stream forward by count samples.
std::vector<std::int16_t> mixed_silence(std::size_t count) {
  return mixed(std::vector<std::int16_t>(count, 0));
}

// A clip of one sample that loops: a constant level while it plays.
std::uint32_t level_clip(std::int16_t level) {
  // This local is gone once the function returns, so the later mixes rely on registration having
  // copied it.
  const std::int16_t sample = level;
  const std::uint32_t id = gba_mod_audio_register_pcm_s16_mono(&sample, 1, kRate);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(gba_mod_audio_set_enabled(id, 1), 1);
  return id;
}

// A stream source that hands out a ramp and can be told to under- or over-deliver.
struct Source {
  std::int16_t next = 1;
  long long deliver_delta = 0;  // added to the count asked for
  std::vector<std::size_t> asked;

  static std::size_t pull(void* user, std::int16_t* out, std::size_t count) {
    auto* self = static_cast<Source*>(user);
    self->asked.push_back(count);
    // With a delta of -2 a request for 5 writes and returns 3; with +1 a request for 3 returns 4.
    // The loop below also stops at count, so an inflated return value never writes past the
    // buffer.
    const auto produced = static_cast<std::size_t>(static_cast<long long>(count) + self->deliver_delta);
    for (std::size_t i = 0; i < produced && i < count; ++i) out[i] = self->next++;
    return produced;
  }
};

// Registration has to come after the activation begins, and enabling before play. The activation
// is left open for the fixture to clear. The stream is given the address of source, which must
// outlive the mixes of the case.
std::uint64_t open_stream(Source& source) {
  priv::begin_stream_activation();
  const std::uint64_t cap = gba_mod_audio_stream_register_s16_mono(&Source::pull, &source);
  EXPECT_NE(cap, 0u);
  EXPECT_EQ(gba_mod_audio_stream_set_enabled(cap, 1), 1);
  EXPECT_EQ(gba_mod_audio_stream_play(cap, 100), 1);
  return cap;
}

// TearDown runs after the case's locals are destroyed, so it must drop the stream without pulling
// from it. Clearing in SetUp as well makes a case independent of what ran before it in the
// process.
class ModAudioCase : public ::testing::Test {
 protected:
  void SetUp() override { priv::clear_for_tests(); }
  void TearDown() override { priv::clear_for_tests(); }
};
class ModAudioMix : public ModAudioCase {};
class ModAudioClips : public ModAudioCase {};
class ModAudioVoices : public ModAudioCase {};
class ModAudioStream : public ModAudioCase {};

TEST_F(ModAudioMix, NothingRegisteredLeavesTheGameUntouched) {
  const std::vector<std::int16_t> game = {0, 1, -1, 32767, -32768, 1234};
  EXPECT_EQ(mixed(game), game);
  gba_mod_audio_mix(nullptr, 4);  // ignored, no crash
}

TEST_F(ModAudioClips, RegistrationRefusals) {
  const std::int16_t samples[4] = {1, 2, 3, 4};
  struct Case {
    const std::int16_t* data;
    std::uint32_t count;
    std::int32_t rate;
  };
  // Covers a null source, a zero count and rates other than 65536. The registrations after the
  // loop get ids 1 and 2, which shows that a refusal uses up no slot and that equal samples are
  // not merged.
  for (const Case& c : {Case{nullptr, 4, kRate}, Case{samples, 0, kRate}, Case{samples, 4, 48000},
                        Case{samples, 4, 32768}, Case{samples, 4, -kRate}}) {
    EXPECT_EQ(gba_mod_audio_register_pcm_s16_mono(c.data, c.count, c.rate), 0u)
        << "count " << c.count << " rate " << c.rate;
  }
  EXPECT_EQ(gba_mod_audio_register_pcm_s16_mono(samples, 4, kRate), 1u) << "first free slot";
  EXPECT_EQ(gba_mod_audio_register_pcm_s16_mono(samples, 4, kRate), 2u);
}

TEST_F(ModAudioClips, SixtyFifthRegistrationFailsAlsoAfterReset) {
  const std::int16_t sample = 7;
  for (std::uint32_t id = 1; id <= 64; ++id) {
    ASSERT_EQ(gba_mod_audio_register_pcm_s16_mono(&sample, 1, kRate), id);
  }
  EXPECT_EQ(gba_mod_audio_register_pcm_s16_mono(&sample, 1, kRate), 0u);
  // Reset disables clips but does not free their slots, so the table of 64 stays full.
  gba_mod_audio_reset();
  EXPECT_EQ(gba_mod_audio_register_pcm_s16_mono(&sample, 1, kRate), 0u) << "samples stay after reset";
  EXPECT_EQ(gba_mod_audio_play(64, 100, 1), 0) << "reset disabled every clip";
  EXPECT_EQ(gba_mod_audio_set_enabled(64, 1), 1) << "but the slot is still filled";
}

TEST_F(ModAudioClips, ANewClipPlaysOnlyOnceEnabled) {
  const std::int16_t sample = 500;
  const std::uint32_t id = gba_mod_audio_register_pcm_s16_mono(&sample, 1, kRate);
  EXPECT_EQ(gba_mod_audio_play(id, 100, 1), 0);
  EXPECT_EQ(mixed_silence(2), (std::vector<std::int16_t>{0, 0}));
  EXPECT_EQ(gba_mod_audio_set_enabled(id, 1), 1);
  EXPECT_EQ(gba_mod_audio_play(id, 100, 1), 1);
  EXPECT_EQ(mixed_silence(2), (std::vector<std::int16_t>{500, 500}));

  // 2 is a valid id with nothing registered, 65 lies just past the last slot, and 0 is the value
  // that registration returns on failure.
  for (const std::uint32_t bad : {0u, 2u, 65u, 0xFFFFFFFFu}) {
    EXPECT_EQ(gba_mod_audio_set_enabled(bad, 1), 0) << bad;
    EXPECT_EQ(gba_mod_audio_play(bad, 100, 0), 0) << bad;
  }
  EXPECT_EQ(gba_mod_audio_set_enabled(id, 0), 1);
  EXPECT_EQ(mixed_silence(1)[0], 0) << "disabling frees the voices playing it";
  EXPECT_EQ(gba_mod_audio_set_enabled(id, 1), 1);
  EXPECT_EQ(mixed_silence(1)[0], 0) << "re-enabling does not bring the voice back";
}

TEST_F(ModAudioVoices, StealingTakesTheVoicesInTurn) {
  // Clip k plays a level of 1 << k, so the mix is a bit mask of the sounding clips.
  std::vector<std::uint32_t> ids;
  for (int k = 0; k < 11; ++k) ids.push_back(level_clip(static_cast<std::int16_t>(1 << k)));
  // Eight looping clips occupy the eight voices, giving 1 + 2 + ... + 128 = 0xFF. A further play
  // can then only succeed by taking a voice over.
  for (int k = 0; k < 8; ++k) ASSERT_EQ(gba_mod_audio_play(ids[k], 100, 1), 1);
  EXPECT_EQ(mixed_silence(1)[0], 0xFF);
  ASSERT_EQ(gba_mod_audio_play(ids[8], 100, 1), 1);
  EXPECT_EQ(mixed_silence(1)[0], 0xFF - 0x01 + 0x100) << "voice 0 stolen first";
  ASSERT_EQ(gba_mod_audio_play(ids[9], 100, 1), 1);
  EXPECT_EQ(mixed_silence(1)[0], 0xFF - 0x03 + 0x300) << "then voice 1";

  gba_mod_audio_stop(ids[4]);
  ASSERT_EQ(gba_mod_audio_play(ids[10], 100, 1), 1);
  // Clips 0, 1 and 4 are gone (0x13) and clips 8, 9 and 10 sound (0x700). Had the play stolen
  // voice 2 instead, clip 2 would be missing too.
  EXPECT_EQ(mixed_silence(1)[0], 0xFF - 0x13 + 0x700) << "a free voice is used before stealing";

  gba_mod_audio_stop_all();
  EXPECT_EQ(mixed_silence(1)[0], 0);
  // Nine plays on eight voices force one steal. The missing bit is clip 0, so the turn did not
  // continue from voice 2.
  for (int k = 0; k < 9; ++k) ASSERT_EQ(gba_mod_audio_play(ids[k], 100, 1), 1);
  EXPECT_EQ(mixed_silence(1)[0], 0x1FF - 0x01) << "stop-all restarts the steal order at voice 0";
}

TEST_F(ModAudioVoices, VolumeIsClampedAndScalesPerSample) {
  const std::uint32_t id = level_clip(1000);
  struct Case {
    int volume;
    std::int16_t heard;
  };
  // Volumes are limited to 0 through 200 percent: 300 gives 1000 * 200 / 100 = 2000, and -5 gives
  // silence although play still reports success.
  for (const Case& c : {Case{300, 2000}, Case{200, 2000}, Case{-5, 0}, Case{50, 500}, Case{33, 330}}) {
    // Without this the looping voice of the previous round would still sound and add to the level.
    gba_mod_audio_stop_all();
    ASSERT_EQ(gba_mod_audio_play(id, c.volume, 1), 1);
    EXPECT_EQ(mixed_silence(1)[0], c.heard) << "volume " << c.volume;
  }
}

TEST_F(ModAudioVoices, NonLoopingClipEndsMidBlockAndLoopingClipWraps) {
  const std::int16_t clip[3] = {10, 20, 30};
  const std::uint32_t once = gba_mod_audio_register_pcm_s16_mono(clip, 3, kRate);
  const std::uint32_t loop = gba_mod_audio_register_pcm_s16_mono(clip, 3, kRate);
  gba_mod_audio_set_enabled(once, 1);
  gba_mod_audio_set_enabled(loop, 1);
  gba_mod_audio_play(once, 100, 0);
  EXPECT_EQ(mixed_silence(5), (std::vector<std::int16_t>{10, 20, 30, 0, 0}));
  gba_mod_audio_play(loop, 100, 1);
  EXPECT_EQ(mixed_silence(5), (std::vector<std::int16_t>{10, 20, 30, 10, 20}));
  // Five samples of a three-sample loop leave the position at index 2, so the next mix starts with
  // 30 and then wraps to 10.
  EXPECT_EQ(mixed_silence(2), (std::vector<std::int16_t>{30, 10})) << "position carries over";
}

TEST_F(ModAudioMix, LoudMixSaturates) {
  const std::uint32_t loud = level_clip(30000);
  const std::uint32_t quiet = level_clip(-30000);
  gba_mod_audio_play(loud, 200, 1);
  // 30000 + 2 * 30000 = 90000 does not fit in 16 bits, so the sum has to be held wider and limited
  // once at the end.
  EXPECT_EQ(mixed({30000, -32768})[0], 32767);
  gba_mod_audio_stop_all();
  gba_mod_audio_play(quiet, 200, 1);
  gba_mod_audio_play(quiet, 200, 1);
  EXPECT_EQ(mixed({-32768})[0], -32768);
}

TEST_F(ModAudioStream, ShortPullIsHeardThenStopped) {
  Source source;
  source.deliver_delta = -2;
  open_stream(source);
  // The source is asked for 5 and returns 3; the rest stays silent and the stream stops instead of
  // waiting for more.
  EXPECT_EQ(mixed_silence(5), (std::vector<std::int16_t>{1, 2, 3, 0, 0}));
  EXPECT_EQ(mixed_silence(5), (std::vector<std::int16_t>(5, 0)));
  EXPECT_EQ(source.asked.size(), 1u) << "a stopped stream is not pulled";
}

TEST_F(ModAudioStream, OverLongPullIsNotHeardAtAll) {
  Source source;
  source.deliver_delta = 1;
  open_stream(source);
  // The source claims 4 samples for a request of 3, so the whole pull is discarded, even the three
  // values it did write.
  EXPECT_EQ(mixed({5, 6, 7}), (std::vector<std::int16_t>{5, 6, 7}));
  EXPECT_EQ(mixed_silence(3), (std::vector<std::int16_t>(3, 0)));
  EXPECT_EQ(source.asked.size(), 1u);
}

TEST_F(ModAudioStream, NativeGainZeroSilencesTheGameUntilAStateLoad) {
  Source source;
  const std::uint64_t cap = open_stream(source);
  const std::uint32_t clip = level_clip(100);
  gba_mod_audio_play(clip, 100, 1);
  // The native gain accepts at most 100, and a refused value returns 0.
  EXPECT_EQ(gba_mod_audio_stream_set_native_gain_percent(cap, 101), 0);
  ASSERT_EQ(gba_mod_audio_stream_set_native_gain_percent(cap, 0), 1);
  EXPECT_EQ(mixed({1000, -1000}), (std::vector<std::int16_t>{100 + 1, 100 + 2}))
      << "clip and stream still sound";
  ASSERT_EQ(gba_mod_audio_stream_set_native_gain_percent(cap, 50), 1);
  gba_mod_audio_stop_all();
  // 1001 * 50 / 100 gives 500 and -3 * 50 / 100 gives -1. The gain was set before stop-all, so
  // stop-all silences clip and stream but keeps the gain.
  EXPECT_EQ(mixed({1001, -3}), (std::vector<std::int16_t>{500, -1})) << "truncated toward zero";
  gba_mod_audio_on_savestate_load();
  EXPECT_EQ(mixed({1001, -3}), (std::vector<std::int16_t>{1001, -3}));
}

TEST_F(ModAudioStream, CapabilityLifeCycle) {
  Source source;
  EXPECT_EQ(gba_mod_audio_stream_register_s16_mono(&Source::pull, &source), 0u)
      << "outside an activation";
  priv::begin_stream_activation();
  EXPECT_EQ(gba_mod_audio_stream_register_s16_mono(nullptr, &source), 0u);
  const std::uint64_t cap = gba_mod_audio_stream_register_s16_mono(&Source::pull, &source);
  EXPECT_GT(cap, 0xFFFFu);
  priv::begin_stream_activation();  // nested: same generation
  // Registering again within the same activation returns the existing capability instead of a new
  // one.
  EXPECT_EQ(gba_mod_audio_stream_register_s16_mono(&Source::pull, &source), cap);
  priv::end_stream_activation();
  priv::end_stream_activation();
  priv::end_stream_activation();  // extra end: harmless

  EXPECT_EQ(gba_mod_audio_stream_play(cap, 100), 0) << "not enabled yet";
  EXPECT_EQ(gba_mod_audio_stream_set_enabled(cap + 1, 1), 0) << "wrong capability";
  EXPECT_EQ(gba_mod_audio_stream_set_enabled(0, 1), 0);
  EXPECT_EQ(gba_mod_audio_stream_set_enabled(cap, 1), 1);
  // No activation is open here any more: playing needs only the capability and an enabled stream.
  EXPECT_EQ(gba_mod_audio_stream_play(cap, 500), 1);
  // The ramp's first sample is 1, and 1 * 200 / 100 = 2.
  EXPECT_EQ(mixed_silence(1)[0], 2) << "volume clamped to 200 %";
  EXPECT_EQ(gba_mod_audio_stream_set_enabled(cap, 0), 1);
  EXPECT_EQ(mixed_silence(1)[0], 0) << "disabling stops playback";

  priv::begin_stream_activation();
  EXPECT_EQ(gba_mod_audio_stream_register_s16_mono(&Source::pull, &source), 0u)
      << "a later activation may not take over the stream";
  priv::end_stream_activation();

  gba_mod_audio_reset();
  // Reset retires the capability, so old holders are refused, and the next activation can register
  // a stream under a different value.
  EXPECT_EQ(gba_mod_audio_stream_set_enabled(cap, 1), 0) << "retired";
  EXPECT_EQ(gba_mod_audio_stream_stop(cap), 0);
  priv::begin_stream_activation();
  const std::uint64_t fresh = gba_mod_audio_stream_register_s16_mono(&Source::pull, &source);
  EXPECT_NE(fresh, 0u);
  EXPECT_NE(fresh, cap);
  EXPECT_EQ(gba_mod_audio_stream_stop(fresh), 1);
}

TEST_F(ModAudioMix, LongMixCrossesTheBlockSplit) {
  // A 1,500-sample one-shot clip, a looping 7-sample clip at 50 % and a ramp stream over 3,000
  // game samples: each contribution must continue seamlessly across the 1,024-sample blocks.
  std::vector<std::int16_t> ramp(1500);
  // Steps of 3 make neighbouring samples differ, so one lost or repeated at a block edge shifts
  // what follows and fails the comparison.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 3);
  const std::int16_t short_loop[7] = {70, -70, 140, -140, 210, -210, 7};
  const std::uint32_t one_shot = gba_mod_audio_register_pcm_s16_mono(ramp.data(), 1500, kRate);
  const std::uint32_t looping = gba_mod_audio_register_pcm_s16_mono(short_loop, 7, kRate);
  gba_mod_audio_set_enabled(one_shot, 1);
  gba_mod_audio_set_enabled(looping, 1);
  gba_mod_audio_play(one_shot, 100, 0);
  gba_mod_audio_play(looping, 50, 1);
  Source source;
  open_stream(source);

  std::vector<std::int16_t> game(3000);
  for (std::size_t i = 0; i < game.size(); ++i) game[i] = static_cast<std::int16_t>(i % 100 - 50);
  const std::vector<std::int16_t> out = mixed(game);

  // 3,000 samples split into 1024 + 1024 + 952, and the stream is pulled once per block.
  EXPECT_EQ(source.asked, (std::vector<std::size_t>{1024, 1024, 952}));
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The clip's share is truncated on its own before adding. At sample 1024, the first of the
    // second block, this is -26 + 70 + 1025, plus 3072 from the ramp, or 4141. The sums stay far
    // below 32767, so saturation never hides an error.
    long expected = game[i] + 50 * short_loop[i % 7] / 100 + static_cast<long>(i + 1);
    if (i < 1500) expected += ramp[i];
    ASSERT_EQ(out[i], expected) << "sample " << i;
  }
}

}  // namespace

// The shadow mixer's reading of the driver state (envelopes, volumes, rates, cadence, misses)
// and its voices (note start checks, compressed-wave decoding, interpolation, the render).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gba/audio_addons/audio_shadow.h"
#include "gba/audio_addons/mp2k_shadow.h"
#include "shadow_guest.h"

namespace gba {
namespace {

using testing::ChannelSetup;
using testing::Guest;
using testing::kDriverRam;
using testing::kInfo;
using testing::kWave;

// Channel volume with master volume 15 (the envelope level passes unscaled) for a channel side
// volume `side`: the driver's two integer steps, then the 1/256 scale.
float level(std::uint32_t envelope, std::uint32_t side) {
  // The shift drops the fraction before scaling: 255 x 255 gives 254 / 256, and 255 x 128 gives
  // 127 / 256. Such fractions are exact in a float, so tests can compare them with EXPECT_EQ.
  return static_cast<float>((envelope * side) >> 8) / 256.0f;
}

// An armed mixer with a readable driver record and a 100-sample wave, but every channel off. A
// test plants its channels, or plants the driver record again, before calling hook().
struct Shadow {
  Guest guest;
  Mp2kShadow shadow;

  Shadow() {
    // Without this call the frame hook ignores the driver and no voice would start.
    shadow.init({Mp2kSig{0x100, kDriverRam}});
    guest.plant_info();
    guest.plant_wave(kWave, std::vector<std::uint8_t>(100, 64), 100);
  }
  // The default index lies inside the range of accepted frame lengths, so a first hook sets a
  // frame of 1000 samples. Later calls with the same index still read the driver state.
  void hook(std::uint64_t sample_index = 1000) {
    shadow.frame_hook(guest.view(), sample_index, kDriverRam);
  }
  const Mp2kShadow::Voice& voice(int i = 0) const { return shadow.voices[i]; }
};

// The hook reads the envelope as the driver left it, so volume_start must be the level after this
// frame's step and volume_end the level after one more. Each case runs a single hook on a new
// mixer.
TEST(Mp2kShadowHook, EnvelopeFollowsTheDriverOneStepAhead) {
  struct Case {
    const char* what;
    ChannelSetup ch;
    bool sounds;
    std::uint32_t start, end;
  };
  // Attack adds and stops at 255; decay and release multiply and shift by 8. With decay 200 from
  // 200, 200 x 200 >> 8 = 156, then 156 x 200 >> 8 = 121. A product at or below the floor becomes
  // the floor: release 100 from 20 gives 7, which the echo volume lifts to 10. With no echo
  // volume, a level that falls to 0 ends the voice. An attack reaching 254 is still attacking,
  // while one passing 255 is cut to 255 and decays in the next step.
  const Case cases[] = {
      {"start, full attack", {.status = 0x80, .attack = 255, .decay = 128, .sustain = 100}, true, 255, 127},
      {"start, attack 40", {.status = 0x80, .attack = 40}, true, 40, 80},
      {"start, attack 200", {.status = 0x80, .attack = 200}, true, 200, 255},
      {"start and stop", {.status = 0xC0, .attack = 255}, false, 0, 0},
      {"echo, length 1", {.status = 0x04, .envelope = 60, .echo_length = 1}, false, 0, 0},
      {"echo", {.status = 0x04, .envelope = 60, .echo_length = 5}, true, 60, 60},
      {"echo before stop", {.status = 0x44, .envelope = 60, .echo_length = 5}, true, 60, 60},
      {"release above echo", {.status = 0x40, .release = 128, .envelope = 200, .echo_volume = 10}, true, 100, 50},
      {"release to echo", {.status = 0x40, .release = 100, .envelope = 20, .echo_volume = 10}, true, 10, 10},
      {"released out", {.status = 0x40, .release = 100, .envelope = 1}, false, 0, 0},
      {"attack", {.status = 0x03, .attack = 50, .envelope = 100}, true, 150, 200},
      {"attack to 254", {.status = 0x03, .attack = 54, .envelope = 200}, true, 254, 255},
      {"attack past peak", {.status = 0x03, .attack = 60, .decay = 128, .sustain = 100, .envelope = 200}, true, 255, 127},
      {"decay", {.status = 0x02, .decay = 200, .sustain = 100, .envelope = 200}, true, 156, 121},
      {"decay to sustain", {.status = 0x02, .decay = 100, .sustain = 100, .envelope = 200}, true, 100, 100},
      {"decay to echo", {.status = 0x02, .decay = 1, .envelope = 200, .echo_volume = 30}, true, 30, 30},
      {"decayed out", {.status = 0x02, .decay = 1, .envelope = 200}, false, 0, 0},
      {"sustain", {.status = 0x01, .envelope = 90}, true, 90, 90},
  };
  for (const Case& c : cases) {
    Shadow s;
    s.guest.plant_channel(0, c.ch);
    s.hook();
    ASSERT_EQ(s.voice().active, c.sounds) << c.what;
    // Volumes of a voice that is off are not checked, so the zeros in those cases are only
    // fillers.
    if (!c.sounds) continue;
    // The 255 and 128 here and below are ChannelSetup's default side volumes, so the two must
    // change together.
    EXPECT_EQ(s.voice().volume_start.right, level(c.start, 255)) << c.what;
    EXPECT_EQ(s.voice().volume_start.left, level(c.start, 128)) << c.what;
    EXPECT_EQ(s.voice().volume_end.right, level(c.end, 255)) << c.what;
    EXPECT_EQ(s.voice().volume_end.left, level(c.end, 128)) << c.what;
  }
}

// The master volume scales the envelope by (master + 1) / 16, rounded down, before the side volume
// applies. For master 7, 255 x 8 >> 4 = 127, then 127 x 255 >> 8 = 126. Master 0 is therefore
// quiet but not silent: 255 >> 4 = 15, which ends as 14.
TEST(Mp2kShadowHook, MasterVolumeScalesTheEnvelope) {
  for (const auto& [master, expected] : {std::pair{15, 254.0f / 256}, std::pair{0, 14.0f / 256},
                                         std::pair{7, 126.0f / 256}}) {
    Shadow s;
    s.guest.plant_info(static_cast<std::uint8_t>(master | 0xF0));  // high nibble ignored
    s.guest.plant_channel(0, {.status = 0x01, .right = 255, .left = 0, .envelope = 255});
    s.hook();
    EXPECT_EQ(s.voice().volume_start.right, expected) << "master " << master;
    EXPECT_EQ(s.voice().volume_start.left, 0.0f);
  }
}

TEST(Mp2kShadowHook, ChannelKindsAndRates) {
  Shadow s;
  s.guest.plant_info(15, 5, 10512);
  // No start bit is set here, yet the voice must sound: a note already under way when the mixer
  // first sees it is picked up. The step is frequency / 65536, so 0x8000 advances half a sample
  // per output.
  s.guest.plant_channel(0, {.status = 0x01, .type = 0x00, .envelope = 90, .frequency = 0x8000});
  s.guest.plant_channel(1, {.status = 0x01, .type = 0x08, .envelope = 90, .frequency = 0x8000});
  s.guest.plant_channel(2, {.status = 0x01, .type = 0x01, .envelope = 90});  // tone generator
  s.guest.plant_channel(3, {.status = 0x01, .type = 0x10, .envelope = 90});  // reverse
  // The start bit is set, but the address is in neither ROM nor work RAM, so the note cannot
  // start.
  s.guest.plant_channel(4, {.status = 0x81, .attack = 9, .wave = 0x04000000});  // bad wave
  s.guest.plant_channel(5, {.status = 0x01, .envelope = 90});  // above the channel count
  s.hook();
  EXPECT_TRUE(s.voice(0).active);
  EXPECT_EQ(s.voice(0).step, 0.5);
  EXPECT_TRUE(s.voice(1).active);
  EXPECT_EQ(s.voice(1).step, 10512.0 / 65536.0) << "fixed rate plays at the driver's rate";
  EXPECT_FALSE(s.voice(2).active);
  EXPECT_FALSE(s.voice(3).active);
  EXPECT_FALSE(s.voice(4).active);
  EXPECT_FALSE(s.voice(5).active);
  // The tone generator channel is silent here without being counted as unsupported, and the
  // channel above the count is not looked at.
  EXPECT_EQ(s.shadow.unsupported, 2u) << "reverse playback and the wave that failed to start";
  // One driver sample lasts this many outputs, about 6.23 at 10512 Hz.
  EXPECT_EQ(s.shadow.hold_ratio, 65536.0 / 10512.0);
  EXPECT_TRUE(s.shadow.state_valid);
}

TEST(Mp2kShadowHook, ACountOfZeroStillReadsOneChannel) {
  Shadow s;
  s.guest.plant_info(15, 0);
  s.guest.plant_channel(0, {.status = 0x01, .envelope = 90});
  // Planted so that the test also fails if more than one channel is read.
  s.guest.plant_channel(1, {.status = 0x01, .envelope = 90});
  s.hook();
  EXPECT_TRUE(s.voice(0).active);
  EXPECT_FALSE(s.voice(1).active);
}

// The distance between hooks becomes the frame length, held to 256..8192. A hook closer than 64
// samples changes neither the length, which stays at its initial 1097, nor the position in the
// frame.
TEST(Mp2kShadowHook, CadenceSetsTheFrameLength) {
  struct Case {
    std::uint64_t distance;
    std::uint32_t frame_len;
  };
  for (const Case& c : {Case{40, 1097}, Case{64, 256}, Case{1000, 1000}, Case{10000, 8192}}) {
    // A new mixer for each case makes the sample index equal to the distance from the start.
    Shadow s;
    // A nonzero position makes the reset to 0 visible.
    s.shadow.frame_pos = 77;
    s.hook(c.distance);
    EXPECT_EQ(s.shadow.frame_len, c.frame_len) << c.distance;
    EXPECT_EQ(s.shadow.frame_pos, c.distance >= 64 ? 0u : 77u) << c.distance;
  }
}

// A miss must leave the voices as the last good hook set them, and it still counts as a hook: one
// good hook and five misses make six.
TEST(Mp2kShadowHook, UnreadableDriverStateIsAMissAndVoicesCarryOn) {
  Shadow s;
  s.guest.plant_channel(0, {.status = 0x01, .envelope = 90});
  s.hook();
  ASSERT_TRUE(s.voice().active);
  const float volume = s.voice().volume_start.right;

  s.guest.plant_channel(0, {});  // the channel goes off, but the hooks below cannot see it
  // Each fault is applied to a copy-protected guest: the saved state comes back after the hook, so
  // every miss has exactly one cause.
  const auto misses = [&s](auto&& spoil) {
    Guest saved = s.guest;
    spoil(s.guest);
    s.hook();
    s.guest = saved;
  };
  misses([](Guest& g) { g.put32(kInfo, 0x68736D53); });  // the value compared, not the live one
  // The pointer leads into ROM, which is readable but holds zeros here instead of the driver
  // record.
  misses([](Guest& g) { g.put32(0x03007FF0, 0x08000000); });
  // Internal work RAM ends at 0x03008000, which leaves only 64 bytes from this address.
  misses([](Guest& g) { g.put32(0x03007FF0, 0x03007FC0); });  // fewer than 80 bytes to the end
  misses([](Guest& g) { g.put32(kInfo + 16, 0); });
  // The rate is the divisor of the hold ratio, so zero cannot be used.
  misses([](Guest& g) { g.put32(kInfo + 20, 0); });
  EXPECT_EQ(s.shadow.misses, 5u);
  EXPECT_EQ(s.shadow.hooks, 6u);
  EXPECT_TRUE(s.voice().active);
  EXPECT_EQ(s.voice().volume_start.right, volume);
  // With the state readable again, the hook finally sees the channel that was switched off above.
  s.hook();
  EXPECT_FALSE(s.voice().active);
}

// Being enabled is not enough: until init() supplies a driver, hooks are neither counted nor acted
// on.
TEST(Mp2kShadowHook, OnlyArmedWithADriver) {
  Guest guest;
  guest.plant_info();
  guest.plant_channel(0, {.status = 0x01, .envelope = 90});
  Mp2kShadow shadow;
  EXPECT_TRUE(shadow.enabled);
  shadow.frame_hook(guest.view(), 5000, kDriverRam);
  EXPECT_EQ(shadow.hooks, 0u);
  EXPECT_FALSE(shadow.voices[0].active);

  // Five drivers are offered and the first four are kept. An address with bit 0 set, as for Thumb
  // code, is stored whole; one without it is aligned to a word, so 0x03000102 becomes 0x03000100.
  shadow.init({{0, 0x03000001}, {4, 0x03000102}, {8, 0x02000007}, {12, 0x02000200}, {16, 0x02000300}});
  EXPECT_EQ(shadow.driver_count, 4);
  EXPECT_EQ(shadow.driver_ram, (std::array<std::uint32_t, 4>{0x03000001, 0x03000100, 0x02000007, 0x02000200}));
  // A hook from one of several candidates settles the choice, and the list shrinks to that entry.
  shadow.frame_hook(guest.view(), 5000, 0x02000007);
  EXPECT_EQ(shadow.driver_count, 1) << "the driver the sound unit follows is kept";
  EXPECT_EQ(shadow.driver_ram[0], 0x02000007u);
  EXPECT_TRUE(shadow.voices[0].active);
}

TEST(Mp2kShadowVoice, NoteStartChecksTheWaveData) {
  // A compressed wave of 100 samples needs (100 x 33 + 63) >> 6 = 52 bytes after its header.
  for (const auto& [data_bytes, accepted] : {std::pair{52u, true}, std::pair{51u, false}}) {
    Guest g;
    // The ROM ends exactly with the wave's data, so 52 bytes just fit and 51 leave the last needed
    // byte out of reach.
    g.rom.assign(0x200 + 16 + data_bytes, 0);
    g.plant_wave(0x08000200, {}, 100, 10, true);
    Mp2kShadow shadow;
    Mp2kShadow::Voice voice;
    EXPECT_EQ(shadow.note_on(voice, g.view(), 0x20, 0, 0x08000200), accepted) << data_bytes;
    if (!accepted) continue;
    EXPECT_EQ(voice.data, 0x08000210u);
    EXPECT_TRUE(voice.compressed);
    EXPECT_TRUE(voice.loop);
    EXPECT_EQ(voice.loop_start, 10u);
    // No block is decoded yet; this value matches no real block, so the first fetch has to decode.
    EXPECT_EQ(voice.block, 0xFFFFFFFFu);
  }
  struct Header {
    std::uint32_t size, loop_start;
    bool ok;
  };
  // Size 0 is refused, and so is anything above 0x1000000. The loop start may equal the size but
  // not exceed it, and this is checked even though the loop flag is off here.
  for (const Header& h : {Header{0, 0, false}, Header{1, 0, true}, Header{0x1000000, 5, true},
                          Header{0x1000001, 0, false}, Header{100, 101, false}, Header{100, 100, true}}) {
    Guest g;
    g.plant_wave(kWave, {}, h.size, h.loop_start);
    // Plain data must be readable in full: only sizes that fit in EWRAM can start.
    const bool fits = h.size <= 0x40000 - 0x110;
    Mp2kShadow shadow;
    Mp2kShadow::Voice voice;
    // A size of 0x1000000 passes the header limits but is still refused, because the data would
    // run past the end of external work RAM.
    EXPECT_EQ(shadow.note_on(voice, g.view(), 0x00, 0, kWave), h.ok && fits)
        << h.size << "/" << h.loop_start;
  }
}

// With the toggle off a note starts at sample 0 whatever the count says; with it on, the count is
// the starting position. Each note_on sets the position anew, so one voice serves all three
// checks.
TEST(Mp2kShadowVoice, StartOffsetFollowsTheToggle) {
  Guest g;
  g.plant_wave(kWave, std::vector<std::uint8_t>(100, 1), 100);
  Mp2kShadow shadow;
  Mp2kShadow::Voice voice;
  ASSERT_TRUE(shadow.note_on(voice, g.view(), 0, 40, kWave));
  EXPECT_EQ(voice.position, 0.0);
  shadow.start_at_count = true;
  ASSERT_TRUE(shadow.note_on(voice, g.view(), 0, 40, kWave));
  EXPECT_EQ(voice.position, 40.0);
  ASSERT_TRUE(shadow.note_on(voice, g.view(), 0, 400, kWave));
  EXPECT_EQ(voice.position, 100.0) << "limited to the wave's length";
}

// Decodes compressed blocks from the format's description: byte 0 is sample 0; the 64 nibbles of
// bytes 1..32 (high nibble first) follow, and nibble k gives the delta from sample k-1 to k
// (nibble 0 is unused).
std::vector<std::int8_t> reference_decode(const std::vector<std::uint8_t>& bytes) {
  // Entries 0 to 7 are the squares n x n, and 8 to 15 are -(16 - n) squared, so nibble 8 gives -64
  // and 15 gives -1.
  static const int kDelta[16] = {0, 1, 4, 9, 16, 25, 36, 49, -64, -49, -36, -25, -16, -9, -4, -1};
  std::vector<std::int8_t> out;
  // Only whole 33-byte blocks are decoded, each giving 64 samples; a shorter tail is ignored.
  for (std::size_t base = 0; base + 33 <= bytes.size(); base += 33) {
    int value = static_cast<std::int8_t>(bytes[base]);
    out.push_back(static_cast<std::int8_t>(value));
    for (int k = 1; k < 64; ++k) {
      const std::uint8_t byte = bytes[base + 1 + k / 2];
      // Nibble 1 is the low half of byte 1, and nibble 2 the high half of byte 2.
      const int nibble = (k % 2 == 0) ? byte >> 4 : byte & 15;
      value += kDelta[nibble];
      // For example, 127 + 49 = 176 becomes (304 & 255) - 128 = -80.
      value = ((value + 128) & 0xFF) - 128;  // 8-bit wrap-around
      out.push_back(static_cast<std::int8_t>(value));
    }
  }
  return out;
}

// Three blocks of fixed pseudo-random bytes are fetched sample by sample and compared with the
// independent decoder above. Every block starts from its own first byte, so jumping between blocks
// must give the same samples as reading in order.
TEST(Mp2kShadowVoice, CompressedBlocksDecode) {
  std::vector<std::uint8_t> bytes(33 * 3);
  std::uint32_t state = 12345;
  for (std::uint8_t& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  bytes[33] = 0x7F;  // block 1 starts high so large positive deltas wrap
  Guest g;
  g.plant_wave(kWave, bytes, 192);
  Mp2kShadow shadow;
  Mp2kShadow::Voice voice;
  ASSERT_TRUE(shadow.note_on(voice, g.view(), 0x20, 0, kWave));
  const std::vector<std::int8_t> expected = reference_decode(bytes);
  ASSERT_EQ(expected.size(), 192u);
  // Out of order, so blocks are decoded again and again.
  for (const std::uint32_t i : {0u, 1u, 2u, 63u, 64u, 65u, 127u, 5u, 128u, 191u, 100u}) {
    // fetch() returns the sample in its 8-bit range, not yet divided by 128.
    EXPECT_EQ(shadow.fetch(voice, g.view(), i), static_cast<float>(expected[i])) << i;
  }
  for (std::uint32_t i = 0; i < 192; ++i) {
    ASSERT_EQ(shadow.fetch(voice, g.view(), i), static_cast<float>(expected[i])) << i;
  }
  // Block 8000 would begin 264,000 bytes into the data, beyond the 262,144 bytes of external work
  // RAM.
  EXPECT_EQ(shadow.fetch(voice, g.view(), 64 * 8000), 0.0f) << "unreadable block reads 0";
}

TEST(Mp2kShadowVoice, InterpolatesLoopsAndStopsAtTheEnd) {
  Guest g;
  // The loop covers samples 1 to 3, so wrapping takes 3 off the position.
  g.plant_wave(kWave, {0, 64, 0xC0, 32}, 4, 1, true);  // 0, 64, -64, 32
  Mp2kShadow shadow;
  Mp2kShadow::Voice voice;
  ASSERT_TRUE(shadow.note_on(voice, g.view(), 0, 0, kWave));
  voice.step = 0.75;
  // Positions 0, 0.75, 1.5, 2.25, 3.0 and 3.75; from position 3 on, the next sample is the loop
  // start's: 32 + (64 - 32) x 0.75 at 3.75.
  const float expected[] = {0.0f, 48.0f, 0.0f, -40.0f, 32.0f, 56.0f};
  for (const float e : expected) EXPECT_FLOAT_EQ(shadow.sample_voice(voice, g.view()), e / 128.0f);
  // The position may rest past the end after a call; the wrap happens at the start of the next
  // one.
  EXPECT_DOUBLE_EQ(voice.position, 4.5);
  EXPECT_FLOAT_EQ(shadow.sample_voice(voice, g.view()), (64.0f + (-128.0f) * 0.5f) / 128.0f)
      << "4.5 wraps to 1.5";

  Mp2kShadow::Voice once;
  g.plant_wave(kWave, {0, 64, 0xC0, 32}, 4, 0, false);
  ASSERT_TRUE(shadow.note_on(once, g.view(), 0, 0, kWave));
  // The calls read positions 0, 1.5 and 3, and leave the voice at 4.5, past its four samples.
  once.step = 1.5;
  shadow.sample_voice(once, g.view());  // 0
  shadow.sample_voice(once, g.view());  // 1.5
  // Without a loop there is no sample after the last one to blend with.
  EXPECT_FLOAT_EQ(shadow.sample_voice(once, g.view()), 32.0f / 128.0f) << "3: the last sample holds";
  EXPECT_EQ(shadow.sample_voice(once, g.view()), 0.0f);
  EXPECT_EQ(once.position, 4.5) << "past the end a voice does not move";
}

// No hook runs in this test, so the step, volumes, frame length and hold ratio are set by hand.
// Each output is volume x sample x 0.25, with the volume moving in a straight line from start to
// end.
TEST(Mp2kShadowRender, RampsVolumeAcrossTheFrameAndHoldsAtDriverRate) {
  Guest g;
  g.plant_wave(kWave, std::vector<std::uint8_t>(16, 64), 16, 0, true);  // 0.5 throughout
  Mp2kShadow shadow;
  Mp2kShadow::Voice& v = shadow.voices[3];
  ASSERT_TRUE(shadow.note_on(v, g.view(), 0, 0, kWave));
  v.active = true;
  v.step = 1.0;
  v.volume_start = {0.5f, 1.0f};
  v.volume_end = {0.25f, 0.0f};
  shadow.frame_len = 1000;
  shadow.hold_ratio = 4.0;
  std::string message;
  // The loop runs 200 outputs past the frame, as when the next hook is late: the volume must stay
  // at its end value instead of continuing the slope.
  for (std::uint32_t f = 0; f < 1200; ++f) {
    float left = 0.0f;
    float right = 0.0f;
    shadow.render(g.view(), 0, 0, left, right, message);
    const float progress = f < 1000 ? static_cast<float>(f) / 1000.0f : 1.0f;
    // At f = 500 the volume is 0.375, so the right output is 0.375 x 0.5 x 0.25 = 0.046875.
    ASSERT_FLOAT_EQ(right, (0.5f - 0.25f * progress) * 0.5f * 0.25f) << f;
    ASSERT_FLOAT_EQ(left, (1.0f - 1.0f * progress) * 0.5f * 0.25f) << f;
    ASSERT_TRUE(message.empty());
  }
  EXPECT_EQ(shadow.frame_pos, 1200u);
  // The held mix uses the frame's starting volume, sampled every 4 outputs.
  EXPECT_FLOAT_EQ(shadow.history[0].right, 0.25f);
  // History holds the mix before the 0.25 output scale: 1.0 x 0.5 on the left.
  EXPECT_FLOAT_EQ(shadow.history[0].left, 0.5f);
  EXPECT_EQ(shadow.history_pos, 1200u);
}

// With no voice active, the output is the reverb alone. It sums both sides of two neighbouring
// history entries, so left and right receive the same value.
TEST(Mp2kShadowRender, ReverbFeedsBackOneDmaPeriod) {
  Guest g;
  Mp2kShadow shadow;
  shadow.reverb = 64;
  shadow.dma_period = 2;
  shadow.history_pos = 10;
  const std::size_t n = shadow.history.size();
  // Two periods of 1097 outputs back from position 10. Adding n first lets the unsigned index
  // reach back across the start of the ring.
  const std::size_t j = (10 + n - 2 * 1097) % n;
  shadow.history[j] = {0.5f, 0.25f};
  shadow.history[(j + 1) % n] = {0.125f, 0.125f};
  float left = 0.0f;
  float right = 0.0f;
  std::string message;
  shadow.render(g.view(), 0, 0, left, right, message);
  // The four values add up to 1, so the reverb is 64 / 512 = 0.125 and each side outputs 0.03125.
  const float rev = (0.5f + 0.25f + 0.125f + 0.125f) * 64.0f / 512.0f;
  EXPECT_FLOAT_EQ(right, rev * 0.25f);
  EXPECT_FLOAT_EQ(left, rev * 0.25f);
  EXPECT_FLOAT_EQ(shadow.history[10].right, rev) << "the reverb enters the held mix too";
}

TEST(Mp2kShadowRender, RightLevelWrongShapeTogglesTheStartOffset) {
  // The hardware alternates between two levels; the shadow holds their mean, flat. Its level
  // fits, its shape does not: after two such verdicts the note start offset flips.
  Guest g;
  g.plant_wave(kWave, std::vector<std::uint8_t>(16, 64), 16, 0, true);
  Mp2kShadow shadow;
  Mp2kShadow::Voice& v = shadow.voices[0];
  ASSERT_TRUE(shadow.note_on(v, g.view(), 0, 0, kWave));
  v.active = true;
  v.step = 1.0;
  v.volume_start = v.volume_end = {1.0f, 1.0f};
  std::string message;
  // Two comparisons of 65,536 outputs each, the number of votes needed for the flip.
  for (std::uint32_t i = 0; i < 2 * 65536; ++i) {
    // The levels 32 and 96 average 64, the constant value of the planted wave.
    const std::int8_t fifo = (i / 1000) % 2 == 0 ? 32 : 96;
    float left = 0.0f;
    float right = 0.0f;
    shadow.render(g.view(), fifo, fifo, left, right, message);
    // The last output of the first comparison: one vote is recorded and the toggle has not moved
    // yet.
    if (i == 65535) {
      EXPECT_TRUE(shadow.verifier->low_correlation);
      EXPECT_EQ(shadow.toggle_votes, 1u);
      EXPECT_FALSE(shadow.start_at_count);
    }
  }
  EXPECT_TRUE(shadow.start_at_count);
  // The flip uses up the votes, so another one needs new verdicts.
  EXPECT_EQ(shadow.toggle_votes, 0u);
}

}  // namespace
}  // namespace gba

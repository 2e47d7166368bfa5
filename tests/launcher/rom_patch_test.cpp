// ROM patch appliers on patches built here, and the Play path with its cache file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/media/ips_patch.h"
#include "launcher/media/launcher_rom_patch.h"
#include "launcher/patch_builders.h"
#include <cstring>
#include "support/temp_dir.h"

namespace {

using launcher_test::Bps;
using launcher_test::Bytes;
using launcher_test::Ips;

// Applies and returns the image; ok tells whether the applier accepted the patch.
Bytes apply(const Bytes& source, const Bytes& patch, bool& ok) {
  // The applier hands over a heap buffer, which is copied into the vector and then freed here.
  // Starting from null lets the check below show that a refused patch hands over no buffer, so a
  // caller has nothing to release.
  std::uint8_t* out = nullptr;
  std::size_t size = 0;
  ok = rom_patch_apply(source.data(), source.size(), patch.data(), patch.size(), &out, &size) == 1;
  Bytes image;
  if (ok) image.assign(out, out + size);
  std::free(out);
  if (!ok) {
    EXPECT_EQ(out, nullptr);
  }
  return image;
}

// Byte i is i * 7 + 1 modulo 256, giving 1, 8, 15 and so on. Because 7 is odd, 256 bytes in a row
// are all different, so a copy taken from a wrong offset shows up in the comparison.
Bytes counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return b;
}

TEST(IpsApply, RecordsRunsAndEndMarker) {
  const Bytes src = counting(0x100);
  bool ok = false;
  // A patch without records is valid and gives back the source unchanged.
  EXPECT_EQ(apply(src, Ips().end(), ok), src);
  EXPECT_TRUE(ok);

  // The record starts 0x100 bytes past the end of the source. The image must grow to 0x200 + 4 =
  // 0x204 bytes, and the gap between the old end and the record must read as zeros.
  Bytes img = apply(src, Ips().data(0x200, {1, 2, 3, 4}).end(), ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(img.size(), 0x204u);
  EXPECT_TRUE(std::equal(src.begin(), src.end(), img.begin()));
  for (std::size_t i = 0x100; i < 0x200; ++i) ASSERT_EQ(img[i], 0) << i;
  EXPECT_EQ(img[0x203], 4);

  // The first 16 source bytes run from 1 to 106, so each 0xFF must come from the run. Byte 16
  // still holding its source value shows that the run stops at its count.
  img = apply(src, Ips().run(0, 16, 0xFF).end(), ok);
  ASSERT_TRUE(ok);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(img[i], 0xFF);
  EXPECT_EQ(img[16], src[16]);
  EXPECT_EQ(img.size(), src.size());

  // No "EOF" after a whole record is accepted; a record cut short is not.
  img = apply(src, Ips().data(4, {9, 9}).bytes, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(img[5], 9);
  Bytes cut = Ips().data(4, {9, 9, 9}).bytes;
  cut.pop_back();
  apply(src, cut, ok);
  EXPECT_FALSE(ok);
  Bytes cut_run = Ips().run(4, 3, 1).bytes;
  // A run record ends with a two-byte length and the fill value, so this cut removes the fill
  // value and half of the length.
  cut_run.resize(cut_run.size() - 2);
  apply(src, cut_run, ok);
  EXPECT_FALSE(ok);
}

TEST(IpsApply, Ips32BeyondSixteenMegabytesAndTheOutputCap) {
  const Bytes src = counting(16);
  bool ok = false;
  // Offset 0x01000000 is the first that three bytes cannot hold, so it needs the four-byte offsets
  // of IPS32. Two bytes written there make an image of 0x01000002 bytes, far larger than the
  // 16-byte source.
  const Bytes img = apply(src, Ips(true).data(0x01000000, {7, 8}).end(), ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(img.size(), 0x01000002u);
  EXPECT_EQ(img[0x01000001], 8);
  // A 12-byte patch may not ask for gigabytes.
  apply(src, Ips(true).run(0xFFFFFF00, 0xFFFF, 1).end(), ok);
  // The run would end at 0xFFFFFF00 + 0xFFFF = 0x10000FEFF. A sum kept in 32 bits would wrap to
  // 0xFEFF and pass a size check.
  EXPECT_FALSE(ok);
  // This end, 0xFFFFFF01, still fits in 32 bits, so here the refusal has to come from the size
  // limit and not from an overflow check.
  apply(src, Ips(true).data(0xFFFFFF00, {1}).end(), ok);
  EXPECT_FALSE(ok);
}

TEST(IpsApply, EmptySourceAndFormatDetection) {
  bool ok = false;
  // With no source at all, the bytes before the first record are still filled with zeros.
  const Bytes img = apply({}, Ips().data(2, {5}).end(), ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(img, (Bytes{0, 0, 5}));
  const std::uint8_t bps[] = {'B', 'P', 'S', '1'};
  // The result is 1 for PATCH, 2 for IPS32, 3 for BPS1 and 0 for anything else. The whole marker
  // must lie within the given length: PATCH with length 4 is not recognised, while the four
  // letters of BPS1 are enough. A null pointer gives 0 even when the length is 8.
  EXPECT_EQ(ips_detect_format(bps, 4), 3);
  EXPECT_EQ(ips_detect_format(reinterpret_cast<const std::uint8_t*>("PATCH"), 4), 0);
  EXPECT_EQ(ips_detect_format(reinterpret_cast<const std::uint8_t*>("PATCH"), 5), 1);
  EXPECT_EQ(ips_detect_format(reinterpret_cast<const std::uint8_t*>("IPS32"), 5), 2);
  EXPECT_EQ(ips_detect_format(nullptr, 8), 0);
  apply({}, Bytes{'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X'}, ok);
  EXPECT_FALSE(ok);
}

// The target is 21 bytes long, put together piece by piece so that each BPS action writes a known
// part: 8 bytes of source read, 2 of target read, 4 and 2 of source copy, and 5 of target copy.
TEST(BpsApply, EveryActionKind) {
  const Bytes src = counting(64);
  Bytes target(src.begin(), src.begin() + 8);                // source read
  target.insert(target.end(), {0xAA, 0xBB});                 // target read
  target.insert(target.end(), src.begin() + 40, src.begin() + 44);  // source copy forward
  target.insert(target.end(), src.begin() + 20, src.begin() + 22);  // source copy, negative step
  // After 16 bytes of output the copy starts at offset 15, the last byte written, and soon reads
  // bytes it has itself produced. It must therefore go forward one byte at a time; a block copy of
  // the old contents would not repeat the value.
  for (int i = 0; i < 5; ++i) target.push_back(src[21]);      // target copy one behind: repeats
  // Copy distances are relative to where the previous copy of the same kind ended. The first
  // source copy takes bytes 40 to 43 and leaves the position at 44, so -24 leads to byte 20. The
  // target position is kept separately and still stands at 0, so 15 leads to byte 15.
  const Bytes patch = Bps(src.size(), target.size(), "meta")
                          .source_read(8)
                          .target_read({0xAA, 0xBB})
                          .source_copy(4, 40)
                          .source_copy(2, -24)
                          .target_copy(5, 15)
                          .finish(src, target);
  bool ok = false;
  EXPECT_EQ(apply(src, patch, ok), target);
  EXPECT_TRUE(ok);
}

TEST(BpsApply, DamagedPatchesAreRefused) {
  const Bytes src = counting(32);
  const Bytes target = {1, 2, 3, 3, 3};
  const auto good = [&] { return Bps(src.size(), target.size()).target_read({1, 2, 3}); };
  bool ok = false;
  // The undamaged patch must pass first, otherwise the refusals below would prove nothing. It
  // writes 1, 2, 3 and then copies two bytes from position 2, which repeats the 3.
  EXPECT_EQ(apply(src, good().target_copy(2, 2).finish(src, target), ok), target);
  ASSERT_TRUE(ok);

  struct Case {
    const char* what;
    Bytes patch;
    Bytes source;
  };
  Bytes bad_patch_crc = good().target_copy(2, 2).finish(src, target);
  // The patch checksum is stored last, so this changes the stored value and leaves the data it
  // covers intact.
  bad_patch_crc.back() ^= 1;
  // The header still declares 32 source bytes, so the size check passes and the checksum, taken
  // over 31 bytes, has to catch the difference.
  Bytes bad_source_crc = good().target_copy(2, 2).finish(counting(31), target);
  Bytes bad_target_crc = good().target_copy(2, 2).finish(src, Bytes{1, 2, 3, 3, 4});
  // The copy rows sit just outside the limits. After three bytes of output, position 3 is not yet
  // written and -1 lies before the start. Five bytes from source offset 30 would reach 35 in a
  // 32-byte source, and copying three bytes after the first three would make 6 in a target of 5.
  const Case cases[] = {
      {"patch crc", bad_patch_crc, src},
      {"source crc", bad_source_crc, src},
      {"target crc", bad_target_crc, src},
      {"source size", Bps(31, 5).target_read({1, 2, 3}).target_copy(2, 2).finish(src, target), src},
      {"copy at the position", good().target_copy(2, 3).finish(src, target), src},
      {"target copy before the start", good().target_copy(2, -1).finish(src, target), src},
      {"source copy past the end", Bps(32, 5).source_copy(5, 30).finish(src, counting(5)), src},
      {"source read past the source", Bps(32, 40).source_read(40).finish(src, counting(40)), src},
      {"length past the target", good().target_copy(3, 2).finish(src, target), src},
      {"last action one byte short", Bps(32, 5).target_read({1, 2, 3, 3}).finish(src, target), src},
      {"bytes left before the footer", [&] {
         Bps b = good();
         b.target_copy(2, 2);
         // In the BPS number coding 0x80 is a complete zero, which reads as one more action of one
         // byte although the target is already full.
         b.bytes.push_back(0x80);
         return b.finish(src, target);
       }(), src},
      {"metadata past the footer", [&] {
         Bps b(32, 0);
         // Both sizes fit in one byte each after the four-byte marker, so byte 6 holds the
         // metadata size. The high bit marks the last byte of a number.
         b.bytes[6] = 0x80 | 20;  // metadata size 20 with nothing behind it
         return b.finish(src, {});
       }(), src},
      {"target of 2^60 bytes", Bps(32, 1ull << 60).source_read(1).finish(src, {}), src},
  };
  for (const Case& c : cases) {
    apply(c.source, c.patch, ok);
    EXPECT_FALSE(ok) << c.what;
  }
}

// The fixture leaves the model in a state where preparing the patch succeeds. Each refusal test
// then spoils a single condition, so the message it gets can be tied to that condition.
class PlayPatch : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_ = dir_.write("game.gba", counting(0x100));
    patch_ = dir_.write("fix.ips", Ips().data(0, {0xEE}).end());
    cache_ = dir_.file("cache");
    std::filesystem::create_directories(cache_);
    m_.rom_patch_offered = true;
    m_.rom_chosen = true;
    std::snprintf(m_.rom_path, sizeof m_.rom_path, "%s", rom_.c_str());
    // The cache name is expected to begin with this text, so the digest must be taken from this
    // field and not computed again from the file.
    std::snprintf(m_.rom_sha1_hex, sizeof m_.rom_sha1_hex, "%s", std::string(40, 'a').c_str());
    m_.has_crc32 = 1;
    m_.crc_ok = true;
    // The model holds a pointer into cache_, so that string must stay unchanged and outlive the
    // model's use of it.
    m_.patch_cache_dir = cache_.c_str();
    launcher_model_set_rom_patch(&m_, patch_.c_str());
  }
  gbavantro::testing::TempDir dir_;
  std::string rom_, patch_, cache_;
  LauncherModel m_{};
};

TEST_F(PlayPatch, WithoutAPatchTheRomIsTheSource) {
  LauncherModel plain{};
  std::snprintf(plain.rom_path, sizeof plain.rom_path, "%s", rom_.c_str());
  // A leftover digest from an earlier patch must be cleared, or the settings would describe an
  // image that is not being played.
  std::snprintf(plain.settings.patched_rom_sha1, sizeof plain.settings.patched_rom_sha1, "x");
  EXPECT_EQ(launcher_model_prepare_rom_patch(&plain), 1);
  EXPECT_STREQ(plain.settings.rom_patch_source, rom_.c_str());
  EXPECT_STREQ(plain.settings.patched_rom_sha1, "");
  EXPECT_STREQ(plain.effective_rom_path, "");
  // A null model counts as nothing to patch, which is success.
  EXPECT_EQ(launcher_model_prepare_rom_patch(nullptr), 1);
}

TEST_F(PlayPatch, AppliedPatchIsCachedUnderBothDigests) {
  ASSERT_EQ(launcher_model_prepare_rom_patch(&m_), 1) << m_.patch_status;
  EXPECT_STREQ(m_.patch_status, "Patch prepared and checksum-verified.");
  const std::string name = std::filesystem::path(m_.effective_rom_path).filename().string();
  // Forty digest characters and the dash make the first 41. The extension is carried over from the
  // source name.
  EXPECT_EQ(name.substr(0, 41), std::string(40, 'a') + "-");
  EXPECT_EQ(name.substr(name.size() - 4), ".gba");
  const Bytes cached = gbavantro::testing::read_bytes(m_.effective_rom_path);
  ASSERT_EQ(cached.size(), 0x100u);
  EXPECT_EQ(cached[0], 0xEE);
  EXPECT_STREQ(m_.settings.patched_rom_sha1, m_.patched_sha1_hex);
  EXPECT_EQ(std::strlen(m_.settings.patched_rom_crc32), 8u);
}

TEST_F(PlayPatch, ExpectedDigestMismatchWritesNoCache) {
  // An earlier result is put in place to show that a failed attempt neither clears nor replaces
  // it.
  std::snprintf(m_.effective_rom_path, sizeof m_.effective_rom_path, "earlier.gba");
  const std::string wrong(40, '0');
  m_.patch_expected_sha1 = wrong.c_str();
  EXPECT_EQ(launcher_model_prepare_rom_patch(&m_), 0);
  EXPECT_STREQ(m_.patch_status, "This executable was built for a different patch release.");
  EXPECT_STREQ(m_.effective_rom_path, "earlier.gba");
  EXPECT_TRUE(std::filesystem::is_empty(cache_));
}

TEST_F(PlayPatch, RefusalsSayWhy) {
  // After the marker come offset 1 and length 9, but a single data byte follows, so the record is
  // cut short.
  dir_.write("bad.ips", Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 9, 1});
  struct Case {
    const char* status;
    // Lambdas without captures convert to plain function pointers, so the folder is passed in as
    // an argument.
    void (*change)(LauncherModel&, const std::string&);
  };
  const Case cases[] = {
      {"The source ROM must verify before applying a patch.", [](LauncherModel& m, const std::string&) { m.crc_ok = false; }},
      {"Patch file or cache directory is unavailable.", [](LauncherModel& m, const std::string&) { m.patch_cache_dir = ""; }},
      {"Could not read the source ROM or patch file.",
       [](LauncherModel& m, const std::string& d) { launcher_model_set_rom_patch(&m, (d + "/none.ips").c_str()); }},
      {"Patch rejected: wrong source, invalid data, or checksum failure.",
       [](LauncherModel& m, const std::string& d) { launcher_model_set_rom_patch(&m, (d + "/bad.ips").c_str()); }},
  };
  for (const Case& c : cases) {
    // Each case works on its own copy, so a change made for one message cannot affect the next.
    LauncherModel m = m_;
    c.change(m, dir_.path().string());
    EXPECT_EQ(launcher_model_prepare_rom_patch(&m), 0) << c.status;
    EXPECT_STREQ(m.patch_status, c.status);
  }
}

TEST_F(PlayPatch, CacheNameEdges) {
  // A trailing backslash counts as a separator, so no slash is added after it. Where the system
  // treats a backslash as an ordinary character, the file lands beside the cache folder with the
  // backslash in its name.
  const std::string backslash = cache_ + "\\";
  LauncherModel m = m_;
  m.patch_cache_dir = backslash.c_str();
  // An extension of 13 letters is not carried over to the cache name, which ends in .rom instead.
  const std::string odd_rom = dir_.write("game.abcdefghijklm", counting(0x100));
  std::snprintf(m.rom_path, sizeof m.rom_path, "%s", odd_rom.c_str());
  ASSERT_EQ(launcher_model_prepare_rom_patch(&m), 1) << m.patch_status;
  const std::string name = m.effective_rom_path;
  EXPECT_EQ(name.substr(0, backslash.size() + 40), backslash + std::string(40, 'a'));
  EXPECT_EQ(name.substr(name.size() - 4), ".rom");
  launcher_model_toggle_rom_patch(&m);
  EXPECT_EQ(m.settings.rom_patch_enabled, 0);
  // Once the patch path is cleared there is nothing to switch on, so the toggle answers with a
  // message.
  launcher_model_clear_rom_patch(&m);
  launcher_model_toggle_rom_patch(&m);
  EXPECT_STREQ(m.patch_status, "Select a patch file first.");
}

}  // namespace

namespace {

TEST(Msu1Patch, WritesBesideTheRomAndSelectsIt) {
  gbavantro::testing::TempDir dir;
  const std::string rom = dir.write("game.sfc", counting(64));
  const std::string ips = dir.write("msu1.ips", Ips().data(0, {0x42}).end());
  LauncherModel m{};
  m.msu1_prompt_open = true;
  m.rom_chosen = true;
  m.msu1_patch_path = ips.c_str();
  std::snprintf(m.rom_path, sizeof m.rom_path, "%s", rom.c_str());
  launcher_model_apply_msu1_patch(&m);
  // The new name puts .msu1 before the extension, and the model's ROM path moves to the new file.
  // The original must keep its contents, which is checked last.
  const std::string out = dir.file("game.msu1.sfc");
  const Bytes bytes = gbavantro::testing::read_bytes(out);
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes[0], 0x42);
  EXPECT_TRUE(m.msu1_patch_done);
  EXPECT_STREQ(m.rom_path, out.c_str());
  EXPECT_EQ(gbavantro::testing::read_bytes(rom), counting(64));

  LauncherModel skip{};
  // Without an open prompt, skipping must do nothing. With one open it closes the prompt and sets
  // the same done flag as applying the patch.
  launcher_model_skip_msu1_patch(&skip);
  EXPECT_FALSE(skip.msu1_patch_done);
  skip.msu1_prompt_open = true;
  launcher_model_skip_msu1_patch(&skip);
  EXPECT_TRUE(skip.msu1_patch_done);
  EXPECT_FALSE(skip.msu1_prompt_open);
}

}  // namespace

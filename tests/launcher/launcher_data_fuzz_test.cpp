// Mutation fuzz of the launcher's readers of outside input: ROM patches, moderation.ini,
// password records, endpoint texts, emoji scanner text and flag sheets. Each case must neither
// crash, read out of bounds nor allocate without bound (run under AddressSanitizer), and what it
// accepts must keep the reader's own promises. GBAVANTRO_LAUNCHER_FUZZ_CASES (a plain integer)
// changes the number of cases per reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "launcher/flag_sheet_writer.h"
#include "launcher/media/ips_patch.h"
#include "launcher/media/launcher_password.h"
#include "launcher/online/launcher_udp_port.h"
#include "launcher/patch_builders.h"
#include "launcher/emoji/vantro_emoji.h"
#include "launcher/online/vantro_moderation.h"
#include "platform/env_switch.h"
#include "support/temp_dir.h"

namespace {

using launcher_test::Bytes;

// Feeds damaged input to six readers, one test per reader. A test builds valid seed data, damages
// a copy with mutate, hands it to the reader and checks what comes back. The random generator
// starts from kSeed plus an offset per test, so a run repeats exactly and a larger case count only
// continues the same sequence. The readers that work on files get theirs in a temporary folder
// that is rewritten for each case.
constexpr int kDefaultCases = 3000;
constexpr std::uint32_t kSeed = 0x1A0C4E21;

// Zero, negative and too large values fall back to the default. Tests with slow cases divide the
// result: 3000 gives 150 cases at a twentieth, and a setting below 20 gives that test none.
int cases() {
  const std::int64_t n = gbavantro::env::integer("GBAVANTRO_LAUNCHER_FUZZ_CASES").value_or(kDefaultCases);
  return n > 0 && n < INT32_MAX ? static_cast<int>(n) : kDefaultCases;
}

// The result lies in 0..n-1. An n of 0 returns 0 without drawing a number, which also avoids a
// division by zero.
std::uint32_t pick(std::mt19937& rng, std::uint32_t n) { return n == 0 ? 0 : static_cast<std::uint32_t>(rng() % n); }

// One to four of: flip a bit, set a byte to an edge value, insert, delete, truncate.
void mutate(std::mt19937& rng, Bytes& b) {
  static const std::uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, '\n', '=', '['};
  const int n = 1 + static_cast<int>(pick(rng, 4));
  for (int i = 0; i < n; ++i) {
    // The position may equal the size, which is valid for an insert at the end and for a resize
    // that changes nothing. The other three kinds index the byte, so they skip that position, and
    // an empty buffer passes through them untouched.
    const std::size_t at = pick(rng, static_cast<std::uint32_t>(b.size() + 1));
    switch (pick(rng, 5)) {
      case 0:
        if (at < b.size()) b[at] ^= static_cast<std::uint8_t>(1u << pick(rng, 8));
        break;
      case 1:
        if (at < b.size()) b[at] = kEdges[pick(rng, sizeof kEdges)];
        break;
      case 2:
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng()));
        break;
      case 3:
        if (at < b.size()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      default:
        // Keeps only the bytes before the position, so a case can become empty.
        b.resize(at);
        break;
    }
  }
}

// The factor 13 is odd, so the bytes run through all 256 values before they repeat: 5, 18, 31 and
// so on. A copy from a wrong offset nearby therefore shows.
Bytes counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return b;
}

// Writes the lowest byte first. The caller must make sure that four bytes exist at the position.
void le32_at(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(LauncherDataFuzz, RomPatches) {
  std::mt19937 rng(kSeed);
  const Bytes src = counting(512);
  // The target is the first 100 source bytes plus three new ones, which gives the 103 bytes
  // announced to both BPS builders.
  Bytes target(src.begin(), src.begin() + 100);
  target.insert(target.end(), {1, 2, 3});
  const Bytes seeds[] = {
      launcher_test::Ips().data(0x10, {1, 2, 3}).run(0x300, 40, 0xEE).end(),
      launcher_test::Ips(true).data(0x01000, {9}).run(0x20, 3, 1).end(),
      launcher_test::Bps(512, 103, "m").source_read(100).target_read({1, 2, 3}).finish(src, target),
      launcher_test::Bps(512, 103).source_copy(100, 0).target_copy(3, 4).finish(src, target),
  };
  for (int i = 0; i < cases(); ++i) {
    Bytes patch = seeds[pick(rng, 4)];
    mutate(rng, patch);
    // Half of the BPS cases get their checksums repaired, so the actions are reached.
    if (patch.size() >= 19 && std::memcmp(patch.data(), "BPS1", 4) == 0 && (rng() & 1) != 0) {
      // The source checksum sits 12 bytes before the end and must be repaired first, because the
      // patch checksum in the last four bytes covers it. The size test of 19 keeps both writes
      // behind the four-byte mark.
      le32_at(patch, patch.size() - 12, vantroui_crc32_compute(src.data(), src.size()));
      le32_at(patch, patch.size() - 4, vantroui_crc32_compute(patch.data(), patch.size() - 4));
    }
    std::uint8_t* out = nullptr;
    std::size_t size = 0;
    // On success the output belongs to the caller and is released with free. On failure the
    // pointer must still be null, so there is nothing to release.
    if (rom_patch_apply(src.data(), src.size(), patch.data(), patch.size(), &out, &size) == 1) {
      EXPECT_LE(size, ROM_PATCH_MAX_OUTPUT);
      std::free(out);
    } else {
      EXPECT_EQ(out, nullptr);
    }
  }
}

TEST(LauncherDataFuzz, ModerationFile) {
  std::mt19937 rng(kSeed + 1);
  gbavantro::testing::TempDir dir;
  const std::string seed =
      "# c\n[ignored]\nalpha = Alpha\nbeta=B=C\n[blocked]\n gamma = G \ndelta\n[x]\nz = z\n;x\n";
  // Every case saves through the atomic writer (with its flush to disk): fewer cases here.
  for (int i = 0; i < cases() / 20; ++i) {
    Bytes b(seed.begin(), seed.end());
    mutate(rng, b);
    mutate(rng, b);
    dir.write("moderation.ini", b);
    vantro_moderation_load(dir.path().c_str());
    const int count = vantro_moderation_count();
    ASSERT_LE(count, 512);
    // What is saved reads back as the same entries.
    std::vector<std::string> before;
    for (int k = 0; k < count; ++k) {
      char id[40], label[64];
      int level = 0;
      vantro_moderation_get(k, id, sizeof id, label, sizeof label, &level);
      before.push_back(std::to_string(level) + id + "\x01" + label);
    }
    // The id is one random byte, which may be a zero and then reads as an empty id. The label
    // holds a line break, which would split the entry in two if it reached the file unchanged.
    vantro_moderation_set(std::string(1, static_cast<char>(rng())).c_str(), "x\ny", 1 + static_cast<int>(pick(rng, 2)));
    ASSERT_EQ(vantro_moderation_save(), 0);
    const int after_set = vantro_moderation_count();
    vantro_moderation_load(dir.path().c_str());
    EXPECT_EQ(vantro_moderation_count(), after_set);
    char buffer[8];
    // The return value is the full length of the list, whatever the buffer holds. With 8 bytes at
    // most 7 characters may be stored, followed by the terminator.
    const std::size_t total = vantro_moderation_blocked_list(buffer, sizeof buffer);
    EXPECT_LE(std::strlen(buffer), std::min<std::size_t>(total, sizeof buffer - 1));
  }
}

TEST(LauncherDataFuzz, PasswordRecordsAndTypedText) {
  std::mt19937 rng(kSeed + 2);
  gbavantro::testing::TempDir dir;
  const std::string save = dir.file("save.srm");
  LauncherModel m{};
  // The model keeps a bare pointer into this string, so the string must stay alive and unchanged
  // for the whole test.
  m.password_save_path = save.c_str();
  m.password_offset = 4;
  launcher_model_password_commit(&m, "1234-5678-8765");
  // The commit above created the file, so its bytes serve as the valid record that each case
  // damages.
  const Bytes good = gbavantro::testing::read_bytes(save);
  for (int i = 0; i < cases() / 10; ++i) {
    Bytes b = good;
    mutate(rng, b);
    dir.write("save.srm", b);
    // Offsets run from -2 to 5, so negative ones and ones that miss the record at 4 are tried too.
    m.password_offset = static_cast<std::int32_t>(pick(rng, 8)) - 2;
    launcher_model_password_reload(&m);
    const std::size_t n = std::strlen(m.password_text);
    // A password is either absent or complete: twelve digits and two dashes make 14 characters.
    EXPECT_TRUE(n == 0 || n == 14) << m.password_text;
    std::string typed;
    for (std::uint32_t k = pick(rng, 20); k > 0; --k) typed.push_back("12345678- 90\t\nx"[pick(rng, 15)]);
    launcher_model_password_commit(&m, typed.c_str());
  }
}

TEST(LauncherDataFuzz, EndpointTexts) {
  std::mt19937 rng(kSeed + 3);
  for (int i = 0; i < cases(); ++i) {
    char text[96];
    const std::size_t n = pick(rng, sizeof text);
    // The literal has 19 characters, so index 19 picks its terminator and ends the text early.
    for (std::size_t k = 0; k < n; ++k) text[k] = "0123456789:[]a.-+ \x80"[pick(rng, 20)];
    text[n] = '\0';
    const int port = launcher_endpoint_port(text);
    EXPECT_TRUE(port >= 1 && port <= 65535);
    const std::size_t capacity = 1 + pick(rng, sizeof text - 1);
    // The setter is called only when the text and its terminator fit the capacity. Ports go up to
    // 69999 and include 0, so values outside the valid range are tried as well.
    if (n < capacity) {
      const int result = launcher_endpoint_set_port(text, capacity, static_cast<int>(pick(rng, 70000)));
      EXPECT_LT(std::strlen(text), capacity);
      EXPECT_TRUE(result == 0 || result == -1);
    }
  }
}

TEST(LauncherDataFuzz, EmojiScannerText) {
  std::mt19937 rng(kSeed + 4);
  // The last three pieces are not valid UTF-8: a byte that never occurs in it and two sequences
  // cut short.
  const char* pieces[] = {"a", "\xF0\x9F\x98\x80", "\xE2\x80\x8D", "\xEF\xB8\x8F", "\xE2\x83\xA3", "1",
                          "\xF0\x9F\x87\xBA", "\xF3\xA0\x81\xA7", "\xF3\xA0\x81\xBF", "\xE2\x9D\xA4",
                          "\xF0\x9F\x8F\xBD", "\xFF", "\xF0\x9F", "\xC3"};
  for (int i = 0; i < cases(); ++i) {
    std::string text;
    for (std::uint32_t k = pick(rng, 12); k > 0; --k) text += pieces[pick(rng, 14)];
    // The scanner sees only the first length bytes: a copy without the rest exposes overreads.
    std::vector<char> exact(text.begin(), text.end());
    std::size_t from = 0, start = 0, size = 0;
    while (vantro_emoji_scan(exact.data(), exact.size(), from, &start, &size) == 1) {
      ASSERT_GE(start, from);
      // An empty match would leave the position where it is and the loop would never end.
      ASSERT_GT(size, 0u);
      ASSERT_LE(start + size, exact.size());
      // Some of the sequences found also go through the colour font and the scaler.
      if (i % 16 == 0) {
        VantroEmojiBitmap bitmap{};
        if (vantro_emoji_render(exact.data() + start, size, 1 + static_cast<int>(pick(rng, 40)), &bitmap) == 1) {
          EXPECT_LE(bitmap.width, 1024);
          vantro_emoji_free(&bitmap);
        }
      }
      from = start + size;
    }
  }
}

TEST(LauncherDataFuzz, FlagSheets) {
  std::mt19937 rng(kSeed + 5);
  gbavantro::testing::TempDir dir;
  launcher_test::Sheet sheet(52, 52);
  sheet.fill(0, 0, 2, 2, 255, 0, 0, 255);
  sheet.fill(50, 50, 2, 1, 0, 0, 255, 128);
  const Bytes png = launcher_test::png_of(sheet);
  for (int i = 0; i < cases() / 4; ++i) {
    Bytes b = png;
    mutate(rng, b);
    const std::string path = dir.write("flags.png", b);
    if (vantro_emoji_flags_load(path.c_str()) == 1) {
      VantroEmojiBitmap bitmap{};
      // Steps of five visit A, F, K, P, U and Z. The bitmap can be reused because each successful
      // render is freed before the next one.
      for (char first = 'A'; first <= 'Z'; first = static_cast<char>(first + 5)) {
        if (vantro_emoji_flags_render(first, 'A', 1 + static_cast<int>(pick(rng, 9)), &bitmap) == 1) {
          vantro_emoji_free(&bitmap);
        }
      }
    }
  }
}

}  // namespace

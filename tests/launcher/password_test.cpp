// Password records in a save file and in a text file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "launcher/media/launcher_password.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The record for digits 1..8,1..4 (check byte computed by hand from the rule).
Bytes record(const std::string& digits, int version = 1) {
  // The layout is 9 header bytes, one byte per digit and one check byte, so 12 digits give the 22
  // bytes that the tests below count with. Byte 7 is not written and keeps the 0 of the fill.
  Bytes r(9 + digits.size() + 1, 0);
  std::memcpy(r.data(), "KTQPASS", 7);
  r[8] = static_cast<std::uint8_t>(version);
  std::uint8_t h = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const auto d = static_cast<std::uint8_t>(digits[i] - '0');
    r[9 + i] = d;
    // The check byte depends on digit order, not only on the digits. For "12" the first step gives
    // 0x9A ^ 1 = 0x9B; then 0x9B * 33 = 5115, whose low byte is 0xFB, and 0xFB ^ 2 = 0xF9. The
    // cast keeps only the low 8 bits at each step.
    h = i == 0 ? static_cast<std::uint8_t>(0x9A ^ d) : static_cast<std::uint8_t>((h * 33) ^ d);
  }
  r.back() = h;
  return r;
}

class Password : public ::testing::Test {
 protected:
  void SetUp() override { save_ = dir_.file("game.srm"); }
  // The model gets a raw pointer into save_, so save_ must not be reassigned after this call.
  void use_save(int offset, int size) {
    m_.password_save_path = save_.c_str();
    m_.password_offset = offset;
    m_.password_file_size = size;
  }
  gbavantro::testing::TempDir dir_;
  std::string save_;
  LauncherModel m_{};
};

TEST_F(Password, CommitPadsTheSaveAndWritesTheRecord) {
  struct Case {
    std::size_t existing;
    int offset, file_size;
    std::size_t size_after;
  };
  // The file grows to the larger of the wanted size and the end of the record: 4000 + 22 = 4022
  // although 2048 was asked for. A size of 0 yields 2048 here, a longer file is not cut, and a
  // negative offset counts as 0.
  const Case cases[] = {{100, 0, 0, 2048}, {0, 4000, 2048, 4022}, {5000, 16, 2048, 5000}, {0, -5, 64, 64}};
  for (const Case& c : cases) {
    // Without this, a case with no existing bytes would start from the file of the case before it.
    std::filesystem::remove(save_);
    if (c.existing > 0) dir_.write("game.srm", Bytes(c.existing, 0x11));
    use_save(c.offset, c.file_size);
    launcher_model_password_commit(&m_, " 1234-5678-1234\n");
    const Bytes bytes = gbavantro::testing::read_bytes(save_);
    ASSERT_EQ(bytes.size(), c.size_after) << c.offset;
    const std::size_t at = c.offset > 0 ? static_cast<std::size_t>(c.offset) : 0;
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + 22), record("123456781234"));
    if (c.existing > at + 22) {
      EXPECT_EQ(bytes[c.existing - 1], 0x11);  // old bytes kept
    }
    // This looks at the first byte past the old contents, unless the record covers it. In the last
    // case the old length and the offset are both 0, so that byte belongs to the record and is
    // skipped.
    if (c.existing < c.size_after && (c.existing < at || c.existing >= at + 22)) {
      EXPECT_EQ(bytes[c.existing], 0);  // padded with zeros
    }
    EXPECT_STREQ(m_.password_text, "1234-5678-1234");
  }
}

TEST_F(Password, InvalidInputLeavesTheFileUntouched) {
  dir_.write("game.srm", Bytes(100, 0x22));
  use_save(0, 0);
  // In turn: a 9 among the digits, 11 digits, 13 digits, spaces for dashes with a 0 at the end, no
  // text, and letters.
  for (const char* bad : {"1234-5678-1239", "1234-5678-123", "1234-5678-12345", "1234 5678 1230", "", "abcd"}) {
    launcher_model_password_commit(&m_, bad);
    EXPECT_EQ(gbavantro::testing::read_bytes(save_), Bytes(100, 0x22)) << bad;
  }
  launcher_model_password_commit(&m_, nullptr);
  EXPECT_EQ(gbavantro::testing::read_bytes(save_), Bytes(100, 0x22));
}

TEST_F(Password, DamagedRecordsShowNothing) {
  Bytes bad_check = record("888877776666");
  // Index 21 is the check byte, the last of the 22.
  bad_check[21] = static_cast<std::uint8_t>(bad_check[21] + 1);
  Bytes bad_digit = record("888877776666");
  bad_digit[12] = 9;
  // The last entry is one byte shorter than a record, so the file ends before the record at offset
  // 10 is complete.
  const Bytes cases[] = {bad_check, record("888877776666", 2), bad_digit, Bytes(21, 0)};
  use_save(10, 0);
  for (const Bytes& r : cases) {
    Bytes file(10 + r.size(), 0);
    std::copy(r.begin(), r.end(), file.begin() + 10);
    dir_.write("game.srm", file);
    launcher_model_password_reload(&m_);
    EXPECT_STREQ(m_.password_text, "");
  }
  // The same digits without damage must load from the same offset, which shows that the empty
  // results above come from the damage and not from the set-up.
  const Bytes r = record("888877776666");
  Bytes good(10 + r.size(), 0);
  std::copy(r.begin(), r.end(), good.begin() + 10);
  dir_.write("game.srm", good);
  launcher_model_password_reload(&m_);
  EXPECT_STREQ(m_.password_text, "8888-7777-6666");
}

TEST_F(Password, TextFileHoldsTheLineAsTyped) {
  const std::string text = dir_.file("password.txt");
  m_.password_text_path = text.c_str();
  launcher_model_password_reload(&m_);
  EXPECT_STREQ(m_.password_text, "");
  launcher_model_password_commit(&m_, "ANY TEXT 9");
  // The line gets a single newline in the file, while the model's text stays without one.
  EXPECT_EQ(gbavantro::testing::read_bytes(text), (Bytes{'A', 'N', 'Y', ' ', 'T', 'E', 'X', 'T', ' ', '9', '\n'}));
  EXPECT_STREQ(m_.password_text, "ANY TEXT 9");
  // A reload takes the first line only and drops the carriage return as well as the newline.
  dir_.write("password.txt", "first\r\nsecond\n");
  launcher_model_password_reload(&m_);
  EXPECT_STREQ(m_.password_text, "first");
}

}  // namespace

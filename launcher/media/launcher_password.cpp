// Password records. The save file is rewritten whole through the atomic writer (same bytes as an
// update in place would leave), so a failed write never leaves the game's save half-written.
#include "launcher/media/launcher_password.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/core/launcher_text.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"

namespace {

constexpr char kLmKtqPassMagic[8] = {'K', 'T', 'Q', 'P', 'A', 'S', 'S', '\0'};
// Layout: magic in bytes 0-7, version at 8, digits at 9-20, check byte at 21. The offsets below
// must change together with this size.
constexpr std::size_t kRecordBytes = 22;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kDigitsAt = 9;
constexpr std::size_t kDigits = 12;
constexpr std::size_t kCheckAt = 21;
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kCheckSeed = 0x9A;
constexpr std::uint8_t kCheckFactor = 33;
// Minimum size of the written save when the model gives no positive password_file_size.
constexpr std::int64_t kDefaultFileSize = 2048;
// A save larger than this is not a password host's save: refuse instead of reading it whole.
constexpr std::uint64_t kMaxSaveBytes = 64ull << 20;

// Multiplying before each XOR makes the result depend on digit order as well as value. For digits
// starting 1, 1: 0x9A ^ 1 = 0x9B, then 0x9B * 33 = 0x13FB, cut to 0xFB, ^ 1 = 0xFA. Reading and
// writing both use this function, so changing it invalidates stored records.
std::uint8_t check_byte(const std::uint8_t* digits) {
  std::uint8_t h = static_cast<std::uint8_t>(kCheckSeed ^ digits[0]);
  for (std::size_t i = 1; i < kDigits; ++i) h = static_cast<std::uint8_t>((h * kCheckFactor) ^ digits[i]);
  return h;
}

// Digits are stored as the values 1-8, not as characters. The caller must supply kRecordBytes
// readable bytes.
bool record_valid(const std::uint8_t* r) {
  if (std::memcmp(r, kLmKtqPassMagic, sizeof kLmKtqPassMagic) != 0 || r[kVersionAt] != kVersion) return false;
  for (std::size_t i = 0; i < kDigits; ++i) {
    if (r[kDigitsAt + i] < 1 || r[kDigitsAt + i] > 8) return false;
  }
  return r[kCheckAt] == check_byte(r + kDigitsAt);
}

// Each early return leaves password_text as the caller prepared it, which is empty.
void reload_from_save(LauncherModel* m) {
  std::vector<std::uint8_t> save;
  if (!gbavantro::platform::read_regular_file(m->password_save_path, kMaxSaveBytes, &save, nullptr)) return;
  // A negative offset counts as 0. commit_to_save() uses the same rule, so both address the same
  // record.
  const std::uint64_t offset = m->password_offset > 0 ? static_cast<std::uint64_t>(m->password_offset) : 0;
  // The first test keeps the subtraction from wrapping. With a 30-byte save and offset 10, 20
  // bytes remain, fewer than 22, and nothing is read.
  if (offset > save.size() || save.size() - offset < kRecordBytes) return;
  const std::uint8_t* r = save.data() + offset;
  if (!record_valid(r)) return;
  const std::uint8_t* d = r + kDigitsAt;
  launcher_text::format(m->password_text, sizeof m->password_text, "%u%u%u%u-%u%u%u%u-%u%u%u%u", d[0], d[1], d[2],
                        d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11]);
}

void reload_from_text(LauncherModel* m) {
  std::string text;
  if (!gbavantro::platform::read_regular_text(m->password_text_path, gbavantro::platform::kMaxTextFileSize, &text,
                                              nullptr)) {
    return;
  }
  // The limit leaves room for the terminating zero in password_text.
  const std::vector<std::string> lines = gbavantro::platform::line_chunks(text, sizeof m->password_text - 1);
  if (lines.empty()) return;
  // Only the first piece is shown; trailing carriage returns, as left by CRLF files, are stripped
  // below.
  std::string line = lines.front();
  while (!line.empty() && line.back() == '\r') line.pop_back();
  launcher_text::copy(m->password_text, line.c_str());
}

// Twelve digits 1-8; blanks and '-' between them are skipped, anything else refuses the input.
bool parse_digits(const char* text, std::uint8_t* digits) {
  std::size_t count = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // "1234-5678-1234" gives twelve digits. 0 and 9 fall through to the separator test and refuse
    // the input.
    if (*p >= '1' && *p <= '8') {
      // A thirteenth digit must be refused before the store, which would run past the array.
      if (count == kDigits) return false;
      digits[count++] = static_cast<std::uint8_t>(*p - '0');
    } else if (std::strchr("\t\n\r -", *p) == nullptr) {
      return false;
    }
  }
  return count == kDigits;
}

// A missing file counts as an empty save. Other failures return false, so that a save which exists
// but could not be read is not replaced by a nearly blank one.
bool read_save(const char* path, std::vector<std::uint8_t>& out) {
  gbavantro::platform::ReadFailure failure;
  if (gbavantro::platform::read_regular_file(path, kMaxSaveBytes, &out, &failure)) return true;
  out.clear();
  return gbavantro::platform::is_missing(failure) && failure.error_number == ENOENT;  // created on write
}

// Parses the text before touching the file, so a mistyped password leaves the save as it is.
void commit_to_save(LauncherModel* m, const char* text) {
  std::uint8_t digits[kDigits];
  if (text == nullptr || !parse_digits(text, digits)) return;
  std::vector<std::uint8_t> save;
  if (!read_save(m->password_save_path, save)) return;
  const std::uint64_t offset = m->password_offset > 0 ? static_cast<std::uint64_t>(m->password_offset) : 0;
  const std::int64_t padded = m->password_file_size > 0 ? m->password_file_size : kDefaultFileSize;
  // The record must fit even past the configured size: offset 2040 with the default 2048 needs
  // 2062 bytes.
  const std::uint64_t needed = std::max<std::uint64_t>(static_cast<std::uint64_t>(padded), offset + kRecordBytes);
  // Only grows, with zeros; a longer save keeps its length and all bytes outside the record.
  if (save.size() < needed) save.resize(static_cast<std::size_t>(needed), 0);
  // Taken after the resize, which may move the buffer.
  std::uint8_t* r = save.data() + offset;
  std::memcpy(r, kLmKtqPassMagic, sizeof kLmKtqPassMagic);
  r[kVersionAt] = kVersion;
  std::memcpy(r + kDigitsAt, digits, kDigits);
  r[kCheckAt] = check_byte(digits);
  gbavantro::platform::write_file_atomic(m->password_save_path, save, nullptr);
}

}  // namespace

extern "C" void launcher_model_password_reload(LauncherModel* model) {
  if (model == nullptr) return;
  // Cleared first, so an unreadable file or invalid record shows an empty password instead of the
  // previous one. The save path takes precedence; the text file is used only without one.
  model->password_text[0] = '\0';
  if (!launcher_text::empty(model->password_save_path)) {
    reload_from_save(model);
  } else if (!launcher_text::empty(model->password_text_path)) {
    reload_from_text(model);
  }
}

extern "C" void launcher_model_password_commit(LauncherModel* model, const char* text) {
  if (model == nullptr) return;
  if (!launcher_text::empty(model->password_save_path)) {
    commit_to_save(model, text);
  } else if (!launcher_text::empty(model->password_text_path)) {
    // Unlike the save record, the text is stored unchecked, and null is written as an empty line.
    gbavantro::platform::write_file_atomic(model->password_text_path, std::string(text != nullptr ? text : "") + "\n",
                                           nullptr);
  }
  // The write results are ignored above; reading back makes the model show what is really on disk.
  launcher_model_password_reload(model);
}

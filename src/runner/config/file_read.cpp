/*
 * Wraps the platform's regular-file helpers so that a caller gets a bool and, if it passed an
 * error string, one readable sentence. The readers share the same wording helpers, and the ROM
 * reader adds size bounds.
 */
#include "runner/config/file_read.h"

#include "platform/regular_file.h"

namespace gbavantro {
namespace {

bool fail(std::string* error, const char* what, const std::string& path, const platform::ReadFailure& failure) {
  if (error) *error = std::string(what) + path + ": " + failure.reason;
  return false;
}

// Only a failed read says "read"; every other status is worded as an open failure.
const char* failure_prefix(const platform::ReadFailure& failure) {
  return failure.status == platform::ReadStatus::read_failed ? "could not read " : "could not open ";
}

}  // namespace

bool file_size(const std::string& path, std::uint64_t* size, std::string* error) {
  platform::ReadFailure failure;
  if (platform::regular_file_size(path, size, &failure)) return true;
  return fail(error, failure_prefix(failure), path, failure);
}

bool read_file(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  platform::ReadFailure failure;
  if (platform::read_regular_file(path, platform::kNoSizeLimit, bytes, &failure)) return true;
  return fail(error, failure_prefix(failure), path, failure);
}

bool read_rom_image(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  platform::ReadFailure failure;
  if (platform::read_regular_file(path, kMaxRomSize, bytes, &failure)) {
    // The lower bound is tested on the loaded bytes: a 191-byte file is refused and its bytes
    // dropped, while 192 pass.
    if (bytes->size() >= kMinRomSize) return true;
    if (error) *error = "invalid ROM size: " + std::to_string(bytes->size()) + " bytes";
    bytes->clear();
    return false;
  }
  // Must come before the general failure, which would report an oversized image as one that could
  // not be opened.
  if (failure.status == platform::ReadStatus::too_large) {
    if (error) *error = "invalid ROM size: " + std::to_string(failure.size) + " bytes";
    return false;
  }
  return fail(error, failure_prefix(failure), path, failure);
}

}  // namespace gbavantro

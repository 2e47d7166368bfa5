/*
 * Reads whole files into memory and reports failures as text instead of exceptions. Each public
 * function opens the path, refuses folders, measures the open stream and, when contents are
 * wanted, reads exactly that many bytes. The ROM reader adds a size check between measuring and
 * reading. The stream is closed on every way out by its owner object.
 */
#include "runner/file_read.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

namespace gbavantro {
namespace {

// Owns the stream for one function call, so early returns need no close of their own. A null
// stream is allowed; a copy would close the same stream twice.
struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

bool fail(std::string* error, const char* what, const std::string& path) {
  // The error pointer may be null when the caller does not want the reason.
  if (error) *error = std::string(what) + path;
  return false;
}

// Size of an open stream through 64-bit positions, left at the start.
bool stream_size(std::FILE* f, std::uint64_t* size) {
  if (fseeko(f, 0, SEEK_END) != 0) return false;
  const off_t end = ftello(f);
  // The rewind is part of the contract: read_open_file reads from the current position and would
  // get nothing at the end of the file.
  if (end < 0 || fseeko(f, 0, SEEK_SET) != 0) return false;
  *size = static_cast<std::uint64_t>(end);
  return true;
}

bool read_open_file(std::FILE* f, const std::string& path, std::uint64_t size,
                    std::vector<std::uint8_t>* bytes, std::string* error) {
  // The size comes from the file and may exceed what can be allocated, so both exceptions become
  // an ordinary read failure.
  try {
    bytes->assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return fail(error, "could not read ", path);
  } catch (const std::length_error&) {
    return fail(error, "could not read ", path);
  }
  // An empty file succeeds without a read. A file that shrank after it was measured gives a short
  // count and fails; bytes then already has its full size, so its contents mean nothing after a
  // false return.
  if (!bytes->empty() && std::fread(bytes->data(), 1, bytes->size(), f) != bytes->size()) {
    return fail(error, "could not read ", path);
  }
  return true;
}

// A folder opens for reading on this platform; it must fail like an unopenable file.
std::FILE* open_regular(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  struct stat st {};
  // Asks about the open stream, not the path, so the answer concerns the very file that will be
  // read.
  if (::fstat(::fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace

bool file_size(const std::string& path, std::uint64_t* size, std::string* error) {
  FileCloser file{open_regular(path)};
  if (!file.f) return fail(error, "could not open ", path);
  if (!stream_size(file.f, size)) return fail(error, "could not stat ", path);
  return true;
}

bool read_file(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  FileCloser file{open_regular(path)};
  if (!file.f) return fail(error, "could not open ", path);
  std::uint64_t size = 0;
  if (!stream_size(file.f, &size)) return fail(error, "could not stat ", path);
  return read_open_file(file.f, path, size, bytes, error);
}

bool read_rom_image(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
  FileCloser file{open_regular(path)};
  if (!file.f) return fail(error, "could not open ", path);
  std::uint64_t size = 0;
  if (!stream_size(file.f, &size)) return fail(error, "could not stat ", path);
  // Both limits are themselves allowed. The check comes before the read, so an oversized file is
  // refused before any memory is set aside for it.
  if (size < kMinRomSize || size > kMaxRomSize) {
    if (error) *error = "invalid ROM size: " + std::to_string(size) + " bytes";
    return false;
  }
  return read_open_file(file.f, path, size, bytes, error);
}

}  // namespace gbavantro

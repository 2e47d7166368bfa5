/*
 * Ties a cached library to its own bytes and to the inputs that built it, through a two-line text
 * sidecar. The writer records both digests; the matcher parses them back in the same order,
 * compares the build digest and then hashes the library. Separate helpers create the cache folders
 * and check who owns them and who may write to them. Nothing is kept between calls, so each check
 * reads the disk again.
 */
#include "overlay/compile/overlay_digest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "gba/digest/sha1.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSidecarSuffix = ".digest";
constexpr const char* kLibraryField = "library-sha1 ";
constexpr const char* kBuildField = "build-sha1 ";
constexpr std::size_t kSha1HexLength = 40;
// A well-formed sidecar has 13 + 40 + 1 bytes in its first line and 11 + 40 + 1 in its second, 106
// in all.
constexpr std::size_t kMaxSidecarBytes = 256;
constexpr std::uintmax_t kMaxLibraryBytes = 64ull << 20;
// <rom sha1>/<backend>/linux-x64/abi5-ram3: the backend folder and three parents.
constexpr int kPrivateFolderDepth = 4;

// The argument "-O2" becomes "arg 3", a line break, "-O2" and a line break. The length keeps a
// piece that itself contains line breaks from reading like several pieces.
void append_framed(std::string& out, const char* label, const std::string& piece) {
  out += label;
  out += ' ';
  out += std::to_string(piece.size());
  out += '\n';
  out += piece;
  out += '\n';
}

std::optional<std::string> read_small_file(const std::string& path, std::size_t limit) {
  std::string text;
  if (!platform::read_regular_text(path, limit, &text, nullptr)) return std::nullopt;
  return text;
}

// Takes the next line of the stream, so the order of calls must follow the order of lines in the
// sidecar. Only the length of the value is tested; wrong characters show up when the digests are
// compared.
bool parse_field(std::istringstream& lines, const char* field, std::string* value) {
  std::string line;
  if (!std::getline(lines, line) || line.rfind(field, 0) != 0) return false;
  *value = line.substr(std::string(field).size());
  return value->size() == kSha1HexLength;
}

}  // namespace

std::string overlay_build_digest(const std::string& source, const CompilerIdentity& compiler,
                                 const std::vector<std::string>& argv) {
  std::string framed;
  append_framed(framed, "source", source);
  append_framed(framed, "compiler", compiler.path);
  append_framed(framed, "compiler-sha1", compiler.sha1_hex);
  // Arguments are added in order, so swapping two different ones changes the digest.
  for (const std::string& arg : argv) append_framed(framed, "arg", arg);
  return gba::sha1(framed.data(), framed.size()).hex();
}

std::optional<std::string> overlay_file_sha1(const std::string& path) {
  const auto bytes = read_small_file(path, kMaxLibraryBytes);
  if (!bytes) return std::nullopt;
  return gba::sha1(bytes->data(), bytes->size()).hex();
}

bool overlay_write_digest(const std::string& library_path, const std::string& library_sha1,
                          const std::string& build_digest, std::string* error) {
  const std::string text = std::string(kLibraryField) + library_sha1 + "\n" + kBuildField + build_digest + "\n";
  return platform::write_file_atomic(library_path + kSidecarSuffix, text, error);
}

bool overlay_digest_matches(const std::string& library_path, const std::string& build_digest, std::string* reason) {
  const auto text = read_small_file(library_path + kSidecarSuffix, kMaxSidecarBytes);
  if (!text) {
    *reason = "no readable digest sidecar";
    return false;
  }
  std::istringstream lines(*text);
  std::string library_sha1;
  std::string recorded_build;
  if (!parse_field(lines, kLibraryField, &library_sha1) || !parse_field(lines, kBuildField, &recorded_build)) {
    *reason = "malformed digest sidecar";
    return false;
  }
  // Comparing this first avoids reading the whole library when it is out of date anyway.
  if (recorded_build != build_digest) {
    *reason = "built from other source, compiler or arguments";
    return false;
  }
  const auto actual = overlay_file_sha1(library_path);
  if (!actual || *actual != library_sha1) {
    *reason = "library bytes differ from the digest";
    return false;
  }
  return true;
}

bool overlay_cache_folders_private(const std::string& cache_dir, std::string* reason) {
  fs::path folder = fs::path(cache_dir).lexically_normal();
  // A trailing slash leaves an empty last name, and the parent of "a/b/" is "a/b". Without this
  // step the walk below would count the same folder twice and stop one level short.
  if (folder.has_filename() == false) folder = folder.parent_path();
  const uid_t me = ::geteuid();
  // Goes upward from the abi5-ram3 folder through linux-x64 and the backend to the ROM-digest
  // folder; the base above them is not examined. A shorter relative path ends the walk when
  // nothing is left.
  for (int depth = 0; depth < kPrivateFolderDepth && !folder.empty(); ++depth) {
    struct stat st {};
    // lstat does not follow a link, so a link to a folder fails the folder test.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      *reason = "cache folder " + folder.string() + " is not a folder";
      return false;
    }
    // Mode 0755 passes; 0775 fails on its group write bit.
    if (st.st_uid != me || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      *reason = "cache folder " + folder.string() + " is not owned by this user or is writable by others";
      return false;
    }
    folder = folder.parent_path();
  }
  return true;
}

void overlay_make_private_dirs(const std::string& dir) {
  fs::path prefix;
  // For "a/b" this makes "a" and then "a/b", since mkdir creates one level at a time. Folders that
  // already exist keep their mode.
  for (const fs::path& part : fs::path(dir)) {
    prefix /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(prefix.c_str(), S_IRWXU) != 0 && errno != EEXIST) return;
  }
}

}  // namespace gbavantro

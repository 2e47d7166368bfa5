// One reader for files from outside the program: the sources of the game and the launcher open
// files for reading only through the regular-file reader (platform/regular_file.h). A plain
// fopen, stream or open() of a file to read is how a FIFO named keybinds.ini once hung the game
// window for good; this test fails when one comes back outside the list below.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/support/source_scan.h"

namespace {

using gbavantro::testing::scan_sources;
using gbavantro::testing::SourceFinding;

// The few places that may open files without the reader, each with its reason.
const std::map<std::string, const char*> kAllowed = {
    {"src/platform/regular_file.cpp", "the reader itself"},
    {"src/platform/atomic_file.cpp", "/proc/self/status (the kernel reports size 0); the folder opened for fsync"},
    {"src/platform/lock_file.cpp", "the lock file, opened to write"},
    {"src/debug/server/tcp_peer_check.cpp", "/proc/net/tcp tables (the kernel reports size 0)"},
};

// Opening a file to read, in the forms the sources have used. fopen counts unless its mode is a
// write or append mode; open() unless it writes (O_WRONLY, O_RDWR) or opens a folder.
const std::regex kFopen(R"(\bfopen(64)?\s*\()");
const std::regex kWriteMode(R"(,\s*"[wa][^"]*"\s*\))");
const std::regex kStream(R"(\b(std::)?(i?fstream|basic_ifstream)\b)");
const std::regex kPosixOpen(R"((^|[^\w.>])::open\s*\(|(^|[^\w.>:])open\s*\(\s*[\w.]+(\.c_str\(\))?\s*,\s*O_)");
const std::regex kPosixWrite(R"(O_WRONLY|O_RDWR|O_DIRECTORY)");
const std::regex kByPath(R"(\b(stbi_load|stbi_info|stbi_load_from_file|SDL_RWFromFile|SDL_LoadFile|freopen)\s*\()");

bool opens_to_read(const std::string& code) {
  if (std::regex_search(code, kStream) || std::regex_search(code, kByPath)) return true;
  if (std::regex_search(code, kFopen) && !std::regex_search(code, kWriteMode)) return true;
  return std::regex_search(code, kPosixOpen) && !std::regex_search(code, kPosixWrite);
}

TEST(OutsideReadsRule, OnlyTheRegularFileReaderOpensFilesToRead) {
  const std::vector<SourceFinding> found =
      scan_sources(GBAVANTRO_SOURCE_DIR, {"src", "launcher"}, kAllowed, opens_to_read);
  for (const SourceFinding& f : found) {
    ADD_FAILURE() << f.file << ":" << f.line << ": opens a file to read without platform/regular_file.h:\n  "
                  << f.text;
  }
}

TEST(OutsideReadsRule, TheScanSeesEachFormItRules) {
  struct Case {
    const char* code;
    bool flagged;
  };
  const Case cases[] = {
      {R"(std::FILE* f = std::fopen(path, "rb");)", true},
      {R"(std::FILE* f = std::fopen(path.c_str(), "r");)", true},
      {R"(std::FILE* f = std::fopen(path, mode);)", true},
      {R"(std::FILE* f = std::fopen(path, "wb");)", false},
      {R"(std::FILE* f = std::fopen(host_path(path).c_str(), "w");)", false},
      {R"(std::FILE* f = std::fopen(path, "a");)", false},
      {"std::ifstream in(path, std::ios::binary);", true},
      {"std::fstream io(path);", true},
      {"const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);", true},
      {"explicit Fd(const std::string& p) : fd_(::open(p.c_str(), O_RDONLY | O_NONBLOCK)) {}", true},
      {"const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);", false},
      {"int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);", false},
      {"unsigned char* p = stbi_load(path, &w, &h, &n, 4);", true},
      {"SDL_RWops* rw = SDL_RWFromFile(path, \"rb\");", true},
      {"if (!w.window.open(scale, width, height, title)) return false;", false},
      {"b->audio.open(audio);", false},
      {"const int fd = gbavantro::platform::open_regular_file(path, nullptr);", false},
  };
  for (const Case& c : cases) EXPECT_EQ(opens_to_read(c.code), c.flagged) << c.code;
}

}  // namespace

// One writer for the files the program writes: the sources of the game open files for writing
// only through the guarded writers, the atomic one for saves and settings (platform/atomic_file.h)
// and the one for paths a user names (platform/user_output.h), which never waits on a FIFO
// without a reader. A plain fopen of a debug file once waited for a FIFO's reader and held the
// debug server for good; this test fails when one comes back outside the list below.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "platform/support/source_scan.h"

namespace {

using gbavantro::testing::scan_sources;
using gbavantro::testing::SourceFinding;

// The few places that may open files to write without the guarded writer, each with its reason.
const std::map<std::string, const char*> kAllowed = {
    {"src/platform/atomic_file.cpp", "the guarded writer itself"},
    {"src/platform/user_output.cpp", "the writer of user-named paths: streams, devices and FIFOs in place"},
    {"src/platform/lock_file.cpp", "the lock file: never followed through a link, never truncated"},
    {"src/overlay/compile/overlay_compile.cpp", "overlay sources in the cache folder the program makes"},
    {"src/overlay/compile/overlay_process.cpp", "the compiler's log in the cache folder the program makes"},
};

// Opening a file to write, in the forms the sources have used: fopen in a write or append mode,
// an output stream, open() with a writing flag and a child's stream opened by path.
const std::regex kFopenWrite(R"(\b(fopen(64)?|freopen)\s*\(.*,\s*"[wa+][^"]*"\s*\))");
const std::regex kStream(R"(\b(std::)?(o?fstream|basic_ofstream)\b)");
const std::regex kPosixOpenWrite(R"((^|[^\w.>])::open\s*\(.*(O_WRONLY|O_RDWR|O_CREAT))");
const std::regex kSpawnOpen(R"(\bposix_spawn_file_actions_addopen\s*\(.*(O_WRONLY|O_RDWR|O_CREAT))");

bool opens_to_write(const std::string& code) {
  if (code.find("#include") != std::string::npos) return false;
  return std::regex_search(code, kFopenWrite) || std::regex_search(code, kStream) ||
         std::regex_search(code, kPosixOpenWrite) || std::regex_search(code, kSpawnOpen);
}

TEST(GuardedWritesRule, OnlyTheGuardedWriterOpensFilesToWrite) {
  for (const SourceFinding& f : scan_sources(GBAVANTRO_SOURCE_DIR, {"src"}, kAllowed, opens_to_write)) {
    ADD_FAILURE() << f.file << ":" << f.line << ": opens a file to write without a guarded writer:\n  "
                  << f.text;
  }
}

TEST(GuardedWritesRule, TheScanSeesEachFormItRules) {
  struct Case {
    const char* code;
    bool flagged;
  };
  const Case cases[] = {
      {R"(std::FILE* f = std::fopen(path, "wb");)", true},
      {R"(std::FILE* f = std::fopen(platform::host_path(path).c_str(), "w");)", true},
      {R"(std::FILE* f = std::fopen(path, "a");)", true},
      {R"(std::FILE* f = std::fopen(path, "r+");)", false},
      {R"(std::FILE* f = std::fopen("/proc/self/status", "r");)", false},
      {"std::ofstream out(path, std::ios::binary);", true},
      {"#include <fstream>", false},
      {"const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);", true},
      {"const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);", false},
      {"posix_spawn_file_actions_addopen(&a, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);", true},
      {"std::FILE* f = platform::open_user_output(path, &error);", false},
      {"platform::write_file_atomic_streamed(path, fill, &error);", false},
  };
  for (const Case& c : cases) EXPECT_EQ(opens_to_write(c.code), c.flagged) << c.code;
}

}  // namespace

// The wizard's web links reach xdg-open as one argument, and only http(s) addresses do.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/setup/setup_views.h"

namespace {

namespace fs = std::filesystem;

// A stand-in xdg-open first on PATH that writes its argument count and arguments to a file.
class LinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("setup_links_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    out_ = (dir_ / "args").string();
    const fs::path opener = dir_ / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } >>'" << out_
                          << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    ::setenv("PATH", (dir_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the opener for url and waits for it; what it wrote, or "<not started>".
  std::string run(const char* url) {
    const pid_t pid = vui::spawn_web_opener(url);
    if (pid < 0) return "<not started>";
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    fs::remove(out_);
    return s.str();
  }

  fs::path dir_;
  std::string out_;
};

TEST_F(LinksTest, HttpsAddressIsTheOpenersOneArgument) {
  EXPECT_EQ(run("https://example.org/a?b=1&c=$(touch${IFS}x);d`id`"),
            "1\n[https://example.org/a?b=1&c=$(touch${IFS}x);d`id`]\n");
  EXPECT_EQ(run(launcher_setup::kToolchainReleasesUrl),
            std::string("1\n[") + launcher_setup::kToolchainReleasesUrl + "]\n");
  EXPECT_EQ(run("HTTP://example.org/"), "1\n[HTTP://example.org/]\n");
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

TEST_F(LinksTest, OtherAddressesStartNothing) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https://", "http:///etc/passwd",
                          "https://example.org/a b", "https://example.org/\nfile:///", "-https://x", "", "ftp://x"})
    EXPECT_EQ(run(url), "<not started>") << url;
  EXPECT_EQ(run(nullptr), "<not started>");
}

}  // namespace

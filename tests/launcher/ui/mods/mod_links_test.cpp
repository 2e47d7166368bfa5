// Author lines cut into links in text order, and links that open only web addresses, through
// xdg-open with the address as its one argument.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "mods_fixture.h"
#include "launcher/ui/mods/mod_links.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace launcher_mods_test {
namespace {

using fake_mods::put;

// The array lists Bruno first, but the text has Ana at offset 0 and Bruno at 8. Four runs come out
// in text order: "Ana", " and ", "Bruno" and ", with Carla".
TEST(ModAuthorRuns, LinksFollowTheTextNotTheArray) {
  VantroLauncherCModAuthorLink links[3]{};
  put(links[0].text, "Bruno"), put(links[0].url, "https://b.example");
  put(links[1].text, "Ana"), put(links[1].url, "https://a.example");
  put(links[2].text, "Carla");  // no address: ignored
  const char* author = "Ana and Bruno, with Carla";
  const auto runs = mods::split_author_runs(author, links, 3);
  ASSERT_EQ(runs.size(), 4u);
  // Links are compared by address, so a run has to point into the caller's array and not at a
  // copy.
  EXPECT_EQ(runs[0].link, &links[1]);
  EXPECT_EQ(std::string(author + runs[1].begin, author + runs[1].end), " and ");
  EXPECT_EQ(runs[1].link, nullptr);
  EXPECT_EQ(runs[2].link, &links[0]);
  EXPECT_EQ(std::string(author + runs[3].begin, author + runs[3].end), ", with Carla");
  // With a count of 0 the entries are ignored and the whole text is one plain run.
  EXPECT_EQ(mods::split_author_runs(author, links, 0).size(), 1u);
  // A tie at one position goes to the earlier entry.
  put(links[2].text, "Ana"), put(links[2].url, "https://other.example");
  // Starting at links + 1 leaves Bruno out, so both entries offered match "Ana" at offset 0.
  EXPECT_EQ(mods::split_author_runs("Ana", links + 1, 2)[0].link, &links[1]);
}

TEST(ModLinks, OnlyWebAddressesCount) {
  const struct {
    const char* url;
    bool web;
  } cases[] = {{"https://example.org/x", true}, {"HTTP://EXAMPLE.ORG", true}, {"http://", false},
               {"javascript:alert(1)", false},  {"file:///etc/passwd", false}, {"ftp://x", false},
               {" https://x", false},           {"", false}};
  for (const auto& c : cases) EXPECT_EQ(vui::is_web_address(c.url), c.web) << c.url;
  EXPECT_FALSE(vui::is_web_address(nullptr));
}

// Puts a script named xdg-open first on PATH. It logs its argument count, then each argument on
// its own line.
class StandInXdgOpen : public ModsTest {
 protected:
  void SetUp() override {
    ModsTest::SetUp();
    // The script writes a .tmp file and renames it, so a log that exists is already complete.
    const std::string script = dir_.write("xdg-open",
                                          "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } "
                                          "> \"$XDG_OPEN_LOG.tmp\" && mv \"$XDG_OPEN_LOG.tmp\" \"$XDG_OPEN_LOG\"\n");
    chmod(script.c_str(), 0755);
  }
  // Polls for at most 200 × 10 ms, about two seconds. On a timeout the result is empty, so the
  // comparison fails instead of hanging.
  std::string wait_for_log() {
    for (int i = 0; i < 200 && !std::filesystem::exists(log_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Members initialise in declaration order: dir_ comes before the paths built from it, and each
  // string before the ScopedEnv that reads it.
  gbavantro::testing::TempDir dir_;
  std::string log_ = dir_.file("opened.txt");
  gbavantro::testing::ScopedEnv log_env_{"XDG_OPEN_LOG", log_.c_str()};
  std::string path_ = dir_.path().string() + ":" + std::getenv("PATH");
  gbavantro::testing::ScopedEnv path_env_{"PATH", path_.c_str()};
};

TEST_F(StandInXdgOpen, JavascriptStartsNothingHttpsIsOneArgument) {
  EXPECT_FALSE(vui::open_web_address("javascript:alert(document.cookie)"));
  EXPECT_FALSE(vui::open_web_address("file:///etc/passwd"));
  // A wrongly started process would write its log later, so absence is checked only after a pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(log_));
  // The semicolon, $(...) and backquotes would be split or expanded by a shell. Logging them
  // unchanged as one argument shows that none was involved.
  const char* url = "https://example.org/a%20b;$(touch${IFS}x)&y=`id`";
  ASSERT_TRUE(vui::open_web_address(url));
  EXPECT_EQ(wait_for_log(), std::string("1\n") + url + "\n");
}

TEST_F(StandInXdgOpen, PackageSourceLinkOpensOnlyAWebAddress) {
  auto& p = host_.add_package("speedo", "Speedometer", "1.0");
  put(p.source_url, "javascript:alert(1)");  // no label: "Project page"; "Enabled" follows the link
  use(fake_mods::kPackages);
  const auto draw = [&] { draw_in_window([&] { draw_mod_packages(&m_, theme_); }); };
  packages();
  packages();
  click_label("Project page", draw);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(log_));
  // Only the host's record changes; the next frame has to pick up the new address before the
  // click.
  put(host_.packages[0].source_url, "https://example.org/speedo");
  packages();
  click_label("Project page", draw);
  EXPECT_EQ(wait_for_log(), "1\nhttps://example.org/speedo\n");
}

}  // namespace
}  // namespace launcher_mods_test

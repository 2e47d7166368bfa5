// A game file picked in the window is identified off the launcher thread: the verdict arrives
// through the poll and equals the one computed at once, a later choice supersedes a check still
// running or a verdict not yet taken, and stopping ends a check in the middle of a large file.
// Run under ThreadSanitizer too (label threads).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "launcher/media/vantroui_digest.h"
#include "model_fixture.h"

namespace {

using launcher_test::image;
using launcher_test::ModelTest;
using launcher_test::sha1_hex;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMiB = 1u << 20;

// Polls as the frame loop does, until the check is over (at most a minute).
void poll_until_done(LauncherModel* m) {
  const Clock::time_point give_up = Clock::now() + std::chrono::minutes(1);
  while (m->rom_checking && Clock::now() < give_up) {
    launcher_model_poll_rom_check(m);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class RomCheckTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Two listed images: one for each digest kind, and the body of a copier-headed file.
    verified_ = image(3 * kMiB + 100, 1);  // several pieces of reading
    copier_ = image(kMiB + 512, 2);
    hexes_[0] = sha1_hex(verified_.data(), verified_.size());
    hexes_[1] = sha1_hex(copier_.data() + 512, copier_.size() - 512);
    sha1_list_[0] = hexes_[0].c_str();
    sha1_list_[1] = hexes_[1].c_str();
    vantroui_sha256_compute(verified_.data(), verified_.size(), sha256_list_[0]);
    configure(m());
    configure(&reference_);
  }
  void TearDown() override {
    launcher_model_stop_rom_check(m());
    ModelTest::TearDown();
  }
  void configure(LauncherModel* model) {
    model->profile = &kSystemProfileGba;
    model->disc_selected = -1;
    model->sha1_list = sha1_list_;
    model->sha1_count = 2;
    model->sha256_list = sha256_list_;
    model->sha256_count = 1;
    model->has_crc32 = 1;
    model->expected_crc32 = vantroui_crc32_compute(verified_.data(), verified_.size());
  }
  std::string sparse(const std::string& name, std::uint64_t size) {
    const std::string path = write(name, std::string());
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    return path;
  }

  std::vector<std::uint8_t> verified_, copier_;
  std::string hexes_[2];
  const char* sha1_list_[2] = {};
  std::uint8_t sha256_list_[1][32] = {};
  LauncherModel reference_{};  // the same files chosen with launcher_model_set_rom
};

TEST_F(RomCheckTest, AVerdictArrivesThroughThePollAndEqualsTheImmediateOne) {
  ::mkfifo((cwd() / "fifo.gba").c_str(), 0600);
  std::filesystem::create_directories(cwd() / "folder.gba");
  struct Case {
    std::string path;
    bool hashed;    // a check runs in the background
    bool verified;
  };
  const Case cases[] = {
      {write("verified.gba", verified_), true, true},
      {write("copier.gba", copier_), true, false},  // only its SHA-1 is listed: not verified
      {write("unknown.bin", image(5000, 3)), true, false},
      {sparse("too_large.bin", (1ull << 30) + 1), true, false},  // over the cap: never read
      {write("empty.gba", std::string()), false, false},
      {"missing.gba", false, false},
      {"folder.gba", false, false},
      {"fifo.gba", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    launcher_model_pick_rom(m(), c.path.c_str());
    EXPECT_EQ(m()->rom_checking, c.hashed);
    if (c.hashed) {
      EXPECT_EQ(launcher_model_can_launch(m()), 0) << "Play waits for the verdict";
    }
    poll_until_done(m());
    ASSERT_FALSE(m()->rom_checking);
    launcher_model_set_rom(&reference_, c.path.c_str());
    EXPECT_EQ(launcher_model_rom_verified(m()), c.verified ? 1 : 0);
    EXPECT_EQ(m()->sha1_ok, reference_.sha1_ok);
    EXPECT_EQ(m()->sha256_ok, reference_.sha256_ok);
    EXPECT_EQ(m()->crc_ok, reference_.crc_ok);
    EXPECT_STREQ(m()->rom_sha1_hex, reference_.rom_sha1_hex);
    EXPECT_STREQ(m()->rom_size_label, reference_.rom_size_label);
    EXPECT_STREQ(m()->rom_label, reference_.rom_label);
  }
  EXPECT_STREQ(m()->rom_sha1_hex, "") << "the FIFO was never read";
}

TEST_F(RomCheckTest, ALaterChoiceSupersedesAVerdictNotYetTakenAndACheckStillRunning) {
  const std::string unknown = write("unknown.gba", image(4096, 4));
  const std::string big = sparse("big.bin", 600 * kMiB);
  const std::string verified = write("verified.gba", verified_);

  launcher_model_pick_rom(m(), unknown.c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // its verdict waits, untaken
  launcher_model_pick_rom(m(), big.c_str());
  launcher_model_poll_rom_check(m());
  EXPECT_TRUE(m()->rom_checking) << "the unknown file's verdict was taken for the big one";

  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  launcher_model_pick_rom(m(), verified.c_str());  // while the big file is being read
  poll_until_done(m());
  EXPECT_STREQ(m()->rom_label, "verified.gba");
  EXPECT_STREQ(m()->rom_sha1_hex, hexes_[0].c_str());
  EXPECT_EQ(launcher_model_rom_verified(m()), 1);
  EXPECT_EQ(launcher_model_can_launch(m()), 1);

  // A choice made at once (a patched image, another disc) supersedes a check too.
  launcher_model_pick_rom(m(), big.c_str());
  launcher_model_set_rom(m(), verified.c_str());
  EXPECT_FALSE(m()->rom_checking);
  launcher_model_stop_rom_check(m());  // whatever the worker still had ends here
  launcher_model_poll_rom_check(m());
  EXPECT_STREQ(m()->rom_label, "verified.gba");
  EXPECT_EQ(launcher_model_rom_verified(m()), 1);
}

TEST_F(RomCheckTest, StoppingEndsACheckInTheMiddleOfALargeFile) {
  const std::string big = sparse("big.bin", 900 * kMiB);  // seconds of hashing
  launcher_model_pick_rom(m(), big.c_str());
  ASSERT_TRUE(m()->rom_checking);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Clock::time_point before = Clock::now();
  launcher_model_stop_rom_check(m());
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
  EXPECT_FALSE(m()->rom_checking);

  // The next pick starts a new worker.
  launcher_model_pick_rom(m(), write("verified.gba", verified_).c_str());
  poll_until_done(m());
  EXPECT_EQ(launcher_model_rom_verified(m()), 1);
}

}  // namespace

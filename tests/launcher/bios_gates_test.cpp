// BIOS status with the real retail verifier and with fake ones, the Play gates and the job
// record's hand-over between threads.
#include <atomic>
#include <chrono>
#include <thread>

#include "launcher/core/launcher_prep_job.h"
#include "launcher/boot/retail_bios.h"
#include "model_fixture.h"

namespace {

using launcher_test::ModelTest;
using launcher_test::slurp;

// Follows a BIOS choice through the model, the conditions that allow Play, and a rebuild job from
// start to result. A requested BIOS path goes to the verifier function held in the model, and the
// verdict shows in the stored path, the message and the confirmation flag. The gate tests skip
// that route and set the fields of a fresh model directly. The job test has to keep polling,
// because the result reaches the model only through a poll.
constexpr const char* kProjectBios = GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin";

class BiosTest : public ModelTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, so that its set-up cannot overwrite the two fields set below.
    ModelTest::SetUp();
    m()->bios_used = true;
    m()->bios_verify_fn = gbavantro_seam::verify_retail_gba_bios;
  }
  std::string project_bios_copy(const std::string& name) {
    // copy_file fails if the target exists, so a test can use each name once. The name comes back
    // relative on purpose: the model has to make it absolute itself.
    std::filesystem::copy_file(kProjectBios, cwd() / name);
    return name;
  }
};

TEST_F(BiosTest, VerifiedBiosIsStoredAbsoluteAndRemembered) {
  // The game is chosen first so that rom.cfg can be checked beside the BIOS record.
  launcher_model_set_rom(m(), write("game.gba", std::string(64, 'g')).c_str());
  launcher_model_request_bios_path(m(), project_bios_copy("vantro_bios.bin").c_str());
  const std::string absolute = (cwd() / "vantro_bios.bin").string();
  EXPECT_EQ(std::string(m()->settings.bios_path), absolute);
  EXPECT_TRUE(m()->bios_verified);
  EXPECT_STREQ(m()->bios_message, "Retail Game Boy Advance BIOS verified (16 KB).");
  // The accepted path is remembered twice, in the working folder and beside the executable, as a
  // single line ending in a newline.
  EXPECT_EQ(slurp(cwd() / "bios.cfg"), absolute + "\n");
  EXPECT_EQ(slurp(exe() / "bios.cfg"), absolute + "\n");
  EXPECT_EQ(slurp(cwd() / "rom.cfg"), (cwd() / "game.gba").string() + "\n");
  EXPECT_FALSE(m()->bios_confirm_open);
}

TEST_F(BiosTest, RejectedBiosKeepsTheOldOneWithTheVerifiersText) {
  launcher_model_request_bios_path(m(), project_bios_copy("good.bin").c_str());
  const std::string good = m()->settings.bios_path;
  // One byte short of the 16384 that make 16 KB, so the size alone is wrong. The old path must
  // survive in the settings and in bios.cfg, and no confirmation opens, unlike with the fake
  // verifiers further down.
  launcher_model_request_bios_path(m(), write("short.bin", std::string(16383, 'b')).c_str());
  EXPECT_EQ(std::string(m()->settings.bios_path), good);
  EXPECT_NE(std::string(m()->bios_message).find("16384"), std::string::npos) << m()->bios_message;
  EXPECT_FALSE(m()->bios_confirm_open);
  EXPECT_EQ(slurp(cwd() / "bios.cfg"), good + "\n");
}

TEST_F(BiosTest, EmptyPathAsksForTheRetailBios) {
  // With no path chosen the message says that a BIOS is required, which is a different state from
  // a failed verification.
  launcher_model_refresh_bios_status(m());
  EXPECT_FALSE(m()->bios_verified);
  EXPECT_STREQ(m()->bios_message, "Retail Game Boy Advance BIOS required (16 KB).");
}

TEST_F(BiosTest, SameFileAgainDoesNothingButOtherCaseIsAnotherFile) {
  project_bios_copy("bios.bin");
  launcher_model_request_bios_path(m(), "bios.bin");
  // Emptied so that a second verification would show by writing its message again; the text
  // staying empty means the repeated request was dropped early.
  m()->bios_message[0] = '\0';
  launcher_model_request_bios_path(m(), "bios.bin");
  EXPECT_STREQ(m()->bios_message, "");
  launcher_model_request_bios_path(m(), "BIOS.BIN");  // no such file here
  EXPECT_NE(std::string(m()->bios_message).find("BIOS.BIN"), std::string::npos) << m()->bios_message;
  EXPECT_EQ(std::string(m()->settings.bios_path), (cwd() / "bios.bin").string());
}

// Returns 0 and leaves the result untouched, so the model has to supply its own failure message.
int refuse(const char*, VantroLauncherCBiosVerify*) { return 0; }
// A BIOS that is accepted as genuine but still asks for a rebuild, the case in which the user must
// confirm.
int wants_rebuild(const char*, VantroLauncherCBiosVerify* out) {
  out->verified = 1;
  out->needs_rebuild = 1;
  return 1;
}

TEST_F(BiosTest, FakeVerifiersOpenTheConfirmation) {
  struct Case {
    VantroLauncherBiosVerifyFn fn;
    const char* message;
  } cases[] = {
      {refuse, "BIOS verification failed."},
      {wants_rebuild,
       "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use OpenBIOS)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    m()->bios_verify_fn = c.fn;
    // Cleared for each case, otherwise the flag left by the first would satisfy the second.
    m()->bios_confirm_open = false;
    launcher_model_request_bios_path(m(), "other.bin");
    EXPECT_TRUE(m()->bios_confirm_open);
    EXPECT_STREQ(m()->bios_message, c.message);
    // The path waits as pending, already absolute although no such file was written, and the
    // settings stay empty until the user decides.
    EXPECT_EQ(std::string(m()->bios_pending_path), (cwd() / "other.bin").string());
    EXPECT_STREQ(m()->settings.bios_path, "");
  }
}

TEST_F(BiosTest, AcceptingWithoutJobsRestoresTheOldBios) {
  launcher_model_request_bios_path(m(), project_bios_copy("good.bin").c_str());
  const std::string good = m()->settings.bios_path;
  // The real verifier has to accept good.bin before the fake takes over, or there would be no old
  // path to restore.
  m()->bios_verify_fn = wants_rebuild;
  launcher_model_request_bios_path(m(), "other.bin");
  ASSERT_TRUE(m()->bios_confirm_open);
  // jobs_enabled was not set, so the rebuild cannot start. Accepting then has to undo everything:
  // the pending path is emptied, no swap stays active and bios.cfg still names the old file.
  launcher_model_bios_confirm_accept(m());
  EXPECT_EQ(std::string(m()->settings.bios_path), good);
  EXPECT_STREQ(m()->bios_pending_path, "");
  EXPECT_FALSE(m()->bios_swap_active);
  EXPECT_FALSE(m()->bios_confirm_open);
  EXPECT_EQ(slurp(cwd() / "bios.cfg"), good + "\n");
}

TEST(LauncherGates, CanLaunchTruthTable) {
  // The digest is never compared with a ROM here; the list only tells the gate that digests are
  // configured, and sha1_ok carries the outcome.
  const char* sha1[] = {"0123456789012345678901234567890123456789"};
  struct Row {
    const char* what;
    bool chosen;
    // The gate judges the size by its label, where "--" stands for unknown.
    const char* size;
    bool sha1_listed;
    bool sha1_ok;
    bool bios_used;
    bool bios_verified;
    bool job;
    int expected;
  } rows[] = {
      {"ready", true, "16.00 MB (128 Mbit)", true, true, true, true, false, 1},
      {"no digests configured", true, "1.00 MB (8 Mbit)", false, false, true, true, false, 1},
      {"no game", false, "--", false, false, false, false, false, 0},
      {"size unknown blocks even without digests", true, "--", false, false, false, false, false, 0},
      {"digest mismatch", true, "16.00 MB (128 Mbit)", true, false, true, true, false, 0},
      {"bios not verified", true, "16.00 MB (128 Mbit)", true, true, true, false, false, 0},
      {"system without bios", true, "16.00 MB (128 Mbit)", true, true, false, false, false, 1},
      {"job running", true, "16.00 MB (128 Mbit)", true, true, true, true, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh model for each row, so that no flag carries over from the row before.
    auto m = std::make_unique<LauncherModel>();
    m->profile = &kSystemProfileGba;
    m->rom_chosen = r.chosen;
    std::snprintf(m->rom_size_label, sizeof m->rom_size_label, "%s", r.size);
    m->sha1_list = r.sha1_listed ? sha1 : nullptr;
    m->sha1_count = r.sha1_listed ? 1 : 0;
    m->sha1_ok = r.sha1_ok;
    m->bios_used = r.bios_used;
    m->bios_verified = r.bios_verified;
    m->job_running = r.job;
    EXPECT_EQ(launcher_model_can_launch(m.get()), r.expected);
  }
  EXPECT_EQ(launcher_model_can_launch(nullptr), 0);
  auto m = std::make_unique<LauncherModel>();
  m->rom_chosen = true;
  std::snprintf(m->rom_size_label, sizeof m->rom_size_label, "%s", "1.00 MB (8 Mbit)");
  // The game is chosen, its size is known and neither digests nor a BIOS are asked for, which
  // leaves the enabled patch as the reason for the refusal.
  m->rom_patch_offered = true;
  m->settings.rom_patch_enabled = 1;
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);  // patch switched on without a patch
}

TEST(LauncherGates, BiosBlocksPlayOnlyWithAChosenBios) {
  auto m = std::make_unique<LauncherModel>();
  m->profile = &kSystemProfilePsx;
  m->bios_used = m->rom_chosen = true;
  m->disc_status = 1;
  std::snprintf(m->rom_size_label, sizeof m->rom_size_label, "%s", "1.00 MB (8 Mbit)");
  EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), 0);  // no BIOS chosen yet
  // The path alone turns the block on. Verification lifts it, and a needed regeneration brings it
  // back even though bios_verified is still true.
  std::snprintf(m->settings.bios_path, sizeof m->settings.bios_path, "%s", "/bios.bin");
  EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), 1);
  m->bios_verified = true;
  EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), 0);
  m->bios_needs_regen = true;
  EXPECT_EQ(launcher_model_bios_blocks_play(m.get()), 1);
}

TEST(LauncherJobs, SpinnerWrapsAndIdlePollsChangeNothing) {
  auto m = std::make_unique<LauncherModel>();
  m->job_spinner = 0.99f;
  launcher_model_poll_prepare_disc(m.get());
  EXPECT_FLOAT_EQ(m->job_spinner, 0.99f);
  // Only a running job moves the spinner. From 0.99 the next step passes 1 and the value restarts
  // at exactly 0, without keeping the remainder.
  m->job_running = true;
  launcher_model_poll_prepare_disc(m.get());
  EXPECT_FLOAT_EQ(m->job_spinner, 0.0f);
}

// Atomic because the job may call fake_rebuild on another thread. It is never reset, so the count
// of 1 expected below holds only while a single test in the process really runs the job.
std::atomic<int> g_rebuild_calls{0};

int fake_rebuild(const char* input, char* output, int output_size, char*, int, VantroLauncherProgressFn progress,
                 LauncherPrepJob* job) {
  g_rebuild_calls.fetch_add(1);
  progress(job, 0.5f, "halfway");
  // The output path is derived from the input, so the test can tell that the chosen ROM went in
  // and the result came back.
  std::snprintf(output, static_cast<std::size_t>(output_size), "%s.built", input);
  return 1;
}

TEST_F(ModelTest, FakeJobResultIsTakenExactlyOnce) {
  m()->jobs_enabled = true;
  m()->rebuild_fn = fake_rebuild;
  launcher_model_set_rom(m(), write("game.gba", std::string(32, 'x')).c_str());
  launcher_model_start_rebuild(m());
  // Holds even if the fake has already returned, because the flag drops in a poll and not when the
  // work ends.
  ASSERT_TRUE(m()->job_running);
  EXPECT_STREQ(m()->job_status, "Building game\u2026");
  // Bounded at 2000 polls a millisecond apart, so a lost result fails the test after some two
  // seconds instead of hanging it.
  for (int i = 0; i < 2000 && m()->job_running; ++i) {
    launcher_model_poll_prepare_disc(m());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(m()->job_running);
  EXPECT_EQ(g_rebuild_calls.load(), 1);
  EXPECT_EQ(std::string(m()->build_output_path), std::string(m()->rom_path) + ".built");
  EXPECT_STREQ(m()->job_status, "Build complete.");
  EXPECT_TRUE(m()->media_prepared);
  // A later poll finds nothing to take, even when asked to look.
  m()->job_running = true;
  // Emptied so that taking the result a second time would show as a new status text, and the flag
  // forced on above would drop.
  m()->job_status[0] = '\0';
  launcher_model_poll_prepare_disc(m());
  EXPECT_TRUE(m()->job_running);
  EXPECT_STREQ(m()->job_status, "");
}

TEST_F(ModelTest, JobsNeedAGameAndAHostFunction) {
  launcher_model_start_rebuild(m());
  EXPECT_FALSE(m()->job_running);
  // With the function in place the missing game is the next obstacle, and this one is reported to
  // the user.
  m()->rebuild_fn = fake_rebuild;
  launcher_model_start_rebuild(m());
  EXPECT_STREQ(m()->job_error, "Select a ROM before rebuilding.");
  EXPECT_FALSE(m()->job_running);
}

}  // namespace

// Disc slots kept in step with the chosen game, and the job and wizard paths that put a
// swapped-in BIOS back when no build makes it final.
#include <chrono>
#include <cstring>
#include <thread>

#include "launcher/core/launcher_prep_job.h"
#include "model_fixture.h"

namespace {

using launcher_test::ModelTest;

// The cases drive the model through its own calls, with small callbacks standing in for SBI
// patching, BIOS verification and game preparation, then read its fields. Outside the wizard, a
// BIOS that needs a rebuild first waits for confirmation. Accepting it swaps the path and needs a
// preparation job to make it final; if that job cannot start or fails, the old path returns and
// the wizard opens at step 1.
TEST_F(ModelTest, DiscSlotsFollowTheChosenGame) {
  write("Saga (Disc 1).cue", "1");
  write("Saga two.cue", "2");
  // The first number is the disc's own, not its index: choosing the second slot stores disc_number
  // 5, and its null label is shown as "Disc 5".
  const LauncherDiscSlot slots[] = {{0, "First", "Saga (Disc 1).cue"}, {5, nullptr, "Saga (Disc 2).bin"}};
  m()->profile = &kSystemProfilePsx;
  m()->discs = slots;
  m()->disc_count = 2;
  m()->disc_selected = 0;
  // Folder, letter case and extension all differ from "Saga (Disc 2).bin"; the match ignores them.
  launcher_model_set_rom(m(), "other/SAGA (DISC 2).cue");  // same stem as slot 2's default
  EXPECT_EQ(m()->disc_selected, 1);
  EXPECT_EQ(m()->settings.disc_number, 5);
  EXPECT_STREQ(m()->disc_paths[1], "");  // a matched slot keeps its own path
  EXPECT_EQ(m()->disc_status, 1);        // built-in identity: accepted
  EXPECT_STREQ(m()->disc_region, "NTSC-U");
  EXPECT_STREQ(m()->rom_sha1_hex, "");  // discs are not hashed

  launcher_model_set_rom(m(), "Saga two.cue");  // no slot matches: the selected slot takes it
  EXPECT_STREQ(launcher_model_disc_path(m(), 1), "Saga two.cue");
  // Both count as ready: slot 0 through its default file, written above, and slot 1 through the
  // path it has just taken.
  EXPECT_EQ(launcher_model_discs_ready_count(m()), 2);
  EXPECT_STREQ(launcher_model_disc_label(m(), 0), "First");
  EXPECT_STREQ(launcher_model_disc_label(m(), 1), "Disc 5");
  EXPECT_STREQ(launcher_model_disc_suggested_name(m(), 1), "Saga (Disc 2).bin");
  // Index 2 is past the last slot and gives an empty string, not null.
  EXPECT_STREQ(launcher_model_disc_label(m(), 2), "");
  launcher_model_select_disc(m(), 0);
  EXPECT_STREQ(m()->rom_path, "Saga (Disc 1).cue");

  launcher_model_set_rom(m(), "");
  EXPECT_EQ(m()->disc_status, 0);  // no game: no identity
}

int g_sbi_calls = 0;
int apply_sbi(const char* disc, const char* sbi, char* out, int out_size, char*, int) {
  ++g_sbi_calls;
  // The result is "disc.cue+track.sbi.sbi", itself an .sbi name. If the model treated its own
  // answer as a new choice, it would call this again and the count would pass 1.
  std::snprintf(out, static_cast<std::size_t>(out_size), "%s+%s.sbi", disc, sbi);  // even another .sbi
  return 1;
}

TEST_F(ModelTest, SbiAnswerBecomesTheGameOnce) {
  m()->apply_sbi_fn = apply_sbi;
  launcher_model_set_rom(m(), "disc.cue");
  launcher_model_set_rom(m(), "track.sbi");
  EXPECT_EQ(g_sbi_calls, 1);
  EXPECT_STREQ(m()->rom_path, "disc.cue+track.sbi.sbi");
}

// Only a path containing "old" verifies; "new.bin" gives verified 0 and needs_rebuild 1. The
// return value is 1 either way, so the verdict lies in the two fields.
int refuse_for_rebuild(const char* path, VantroLauncherCBiosVerify* out) {
  out->verified = path[0] != '\0' && std::strstr(path, "old") != nullptr;
  out->needs_rebuild = out->verified ? 0 : 1;
  return 1;
}

TEST_F(ModelTest, AcceptWithJobsButNoPrepareRestoresAndOpensTheWizard) {
  write("old.bin", "o");
  m()->bios_used = true;
  m()->bios_verify_fn = refuse_for_rebuild;
  m()->jobs_enabled = true;
  launcher_model_request_bios_path(m(), "old.bin");
  // Copied into a string, since the next request may overwrite the model's buffer.
  const std::string old = m()->settings.bios_path;
  launcher_model_request_bios_path(m(), "new.bin");
  ASSERT_TRUE(m()->bios_confirm_open);
  // Jobs are enabled but no prepare function is set, so nothing could make the new BIOS final.
  launcher_model_bios_confirm_accept(m());
  EXPECT_EQ(std::string(m()->settings.bios_path), old);
  EXPECT_FALSE(m()->bios_swap_active);
  EXPECT_TRUE(m()->setup_open);
  EXPECT_EQ(m()->setup_step, 1);
}

TEST_F(ModelTest, InsideTheWizardTheSwitchAppliesAtOnce) {
  write("old.bin", "o");
  m()->bios_used = true;
  m()->bios_verify_fn = refuse_for_rebuild;
  launcher_model_request_bios_path(m(), "old.bin");
  const std::string old = m()->settings.bios_path;
  // With the wizard open, the request that otherwise asks first swaps straight away and keeps the
  // old path for a later restore.
  m()->setup_open = true;
  launcher_model_request_bios_path(m(), "new.bin");
  EXPECT_FALSE(m()->bios_confirm_open);
  EXPECT_TRUE(m()->bios_swap_active);
  EXPECT_EQ(std::string(m()->bios_previous_path), old);
  EXPECT_EQ(std::string(m()->settings.bios_path), (cwd() / "new.bin").string());
  EXPECT_TRUE(m()->bios_needs_regen);
  EXPECT_EQ(launcher_model_setup_needs_bios_regen(m()), 0);  // no jobs: nothing to regenerate
}

// Reports progress once, writes its reason within error_size and returns 0 for failure. The
// "working" status must be gone once the job has ended.
int failing_prepare(const char*, char*, int, char* error, int error_size, VantroLauncherProgressFn progress,
                    LauncherPrepJob* job) {
  progress(job, -1.0f, "working");
  std::snprintf(error, static_cast<std::size_t>(error_size), "%s", "no space left");
  return 0;
}

TEST_F(ModelTest, FailedJobRestoresTheSwappedBiosAndReopensTheWizard) {
  write("old.bin", "o");
  write("game.cue", "g");
  m()->bios_used = true;
  m()->bios_verify_fn = refuse_for_rebuild;
  m()->jobs_enabled = true;
  m()->setup_wizard_offered = true;
  m()->prepare_progress_fn = failing_prepare;
  launcher_model_request_bios_path(m(), "old.bin");
  const std::string old = m()->settings.bios_path;
  // A chosen game gives the accepted switch something to prepare, so a job starts instead of the
  // immediate restore.
  launcher_model_set_rom(m(), "game.cue");
  launcher_model_request_bios_path(m(), "new.bin");
  launcher_model_bios_confirm_accept(m());  // regenerates: prepares the game with the new BIOS
  ASSERT_TRUE(m()->job_running);
  EXPECT_TRUE(m()->bios_swap_active);
  // Bounded to 2000 polls with a sleep of at least 1 ms each, so a job that never ends fails the
  // assertion below instead of hanging the test.
  for (int i = 0; i < 2000 && m()->job_running; ++i) {
    launcher_model_poll_prepare_disc(m());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(m()->job_running);
  EXPECT_STREQ(m()->job_error, "no space left");
  EXPECT_STREQ(m()->job_status, "");
  EXPECT_EQ(std::string(m()->settings.bios_path), old);
  EXPECT_FALSE(m()->bios_swap_active);
  EXPECT_TRUE(m()->setup_open);
  EXPECT_EQ(m()->setup_step, 1);
}

TEST_F(ModelTest, ToolchainWithoutAJobFunction) {
  launcher_model_start_ensure_toolchain(m());  // no toolchain step: installed at once
  EXPECT_TRUE(m()->toolchain_installed);
  EXPECT_EQ(m()->setup_step, 1);
  m()->toolchain_step = true;
  // The first call set this to true; it is cleared so that the second call has something to
  // install and reports the missing job function.
  m()->toolchain_installed = false;
  launcher_model_start_ensure_toolchain(m());
  EXPECT_STREQ(m()->job_error, "Toolchain install is not available in this build.");
  EXPECT_FALSE(m()->job_running);
}

}  // namespace

// The wizard's toolchain page: install or update the portable build tools the game's sources
// are compiled with, by download or from a zip the player already has.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/setup/setup_views.h"

namespace launcher_setup {

namespace {

// Draws one frame of the page and writes what the player does straight into the model: the
// checkbox flips toolchain_auto_download, browsing fills toolchain_zip_path, and the buttons start
// the job, skip the update or end the launcher. update_mode picks the heading, labels, colours and
// the skip button. The picked zip arrives through a callback that writes into the same model, so
// the page itself remembers nothing between frames.
constexpr float kZipPathWidth = 320;
const ImVec2 kBrowseZip(128, kPathButtonHeight);
// Must stay equal to kResultClosed of the frame loop, which defines its own copy.
constexpr int kClosedResult = 2;

// All three must hold: an available update without an installed toolchain still gets the
// first-install wording.
bool update_mode(const LauncherModel* m) {
  return m->toolchain_installed && m->toolchain_update_available && !m->toolchain_keep_current;
}

// Reads the first byte at once, so v must not be null; an empty version shows as a dash.
const char* version_or_dash(const char* v) { return v[0] != '\0' ? v : "\xE2\x80\x94"; }

void pick_zip(LauncherModel* m) {
  PickRequest request;
  request.title = std::string(T("Select ")) + kToolchainZipName;
  request.patterns = {"*.zip"};
  request.filter_label = T("Toolchain zip archives");
  if (m->toolchain_zip_path[0] != '\0') request.start_path = m->toolchain_zip_path;
  // While the built-in picker is open inline, draw_setup_wizard_modal draws its contents instead
  // of this page.
  request.inline_mode = true;
  // Holds the raw model pointer, so the model must outlive the pick. A null path leaves the
  // earlier choice and error as they were.
  request.on_done = [m](const char* path) {
    if (path == nullptr) return;
    std::snprintf(m->toolchain_zip_path, sizeof m->toolchain_zip_path, "%s", path);
    m->job_error[0] = '\0';
  };
  ui_pick(m, std::move(request));
}

void heading(const LauncherModel* m, const LauncherTheme& th, bool update) {
  char text[640];
  ImGui::PushStyleColor(ImGuiCol_Text, th.accent);
  ImGui::TextUnformatted(update ? T("Toolchain update") : T("Build tools"));
  ImGui::PopStyleColor();
  if (update)
    tr_format(text, sizeof text,
              "%s found a newer portable cmake/clang pack. Update now (recommended), keep your current install "
              "for this session, or install from an offline zip.",
              game_title(m));
  else
    tr_format(text, sizeof text,
              "%s builds its game code from source on this machine. Install the portable cmake/clang pack (%s), "
              "or provide a matching zip of it for offline setup.",
              game_title(m), kToolchainPackName);
  wrapped_text(text, th.text_dim);
}

void zip_choice(LauncherModel* m, const LauncherTheme& th) {
  char text[512];
  step_title(T("Toolchain zip"), th);
  tr_format(text, sizeof text, "Select a zip of the %s release, downloaded from the repository's releases page.",
            kToolchainPackName);
  wrapped_text(text, th.text_dim);
  draw_link(T("Open sorvik-toolchains releases"), kToolchainReleasesUrl);
  const bool chosen = m->toolchain_zip_path[0] != '\0';
  // status_tag ends with SameLine, so the path and the button continue its line.
  status_tag(chosen, th);
  elided_path(chosen ? m->toolchain_zip_path : T("(none selected)"), kZipPathWidth, chosen ? th.text : th.text_dim);
  ImGui::SameLine();
  if (ImGui::Button(T("Browse zip\xE2\x80\xA6##tc"), kBrowseZip)) pick_zip(m);
}

}  // namespace

bool draw_toolchain_page(LauncherModel* m, const LauncherTheme& th) {
  const bool update = update_mode(m);
  heading(m, th, update);
  step_title(T("1. Portable toolchain"), th);
  char text[512];
  tr_format(text, sizeof text,
            "Automatic download fetches the latest %s release and caches it for reuse across titles, without a "
            "per-game version pin. Uncheck it to browse for a local zip instead (a release asset of the "
            "repository linked below, for offline machines).",
            kToolchainPackName);
  wrapped_text(text, th.text_dim);
  if (update || m->toolchain_version[0] != '\0' || m->toolchain_latest[0] != '\0') {
    tr_format(text, sizeof text, "Installed: %s   Latest: %s", version_or_dash(m->toolchain_version),
              version_or_dash(m->toolchain_latest));
    wrapped_text(text, update ? th.warn : th.good);
  }
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(T("Source / manual download:"));
  ImGui::PopStyleColor();
  ImGui::SameLine();
  draw_link(kToolchainRepoName, kToolchainRepoUrl);

  // Checkbox writes into the flag itself, so the old value is kept to spot the change from off to
  // on; only that change clears the error.
  const bool was_on = m->toolchain_auto_download;
  ImGui::Checkbox(update ? T("Download toolchain update##tc") : T("Download latest portable toolchain##tc"),
                  &m->toolchain_auto_download);
  if (m->toolchain_auto_download && !was_on) m->job_error[0] = '\0';
  if (!m->toolchain_auto_download) zip_choice(m, th);

  ImGui::Spacing();
  if (m->job_status[0] != '\0') wrapped_text(m->job_status, th.good);
  if (m->job_error[0] != '\0') wrapped_text(m->job_error, th.warn);
  ImGui::Spacing();

  bool started = false;
  // Asked after the checkbox and the zip row, so a change made there this frame already counts.
  const bool can_advance = launcher_model_can_advance_toolchain(m) != 0;
  if (button_if(update ? T("Update##tc_next") : T("Next##tc_next"), ImVec2(0, 0), can_advance)) {
    launcher_model_start_ensure_toolchain(m);
    // Taken from the model, not from the press: when the call leaves no job running, the wizard
    // stays on this page.
    started = m->job_running;
  }
  // Applies to the last item drawn, so it has to follow the button directly.
  if (!can_advance) hover_tooltip(T("Enable automatic download or select a toolchain zip"));
  if (update) {
    ImGui::SameLine();
    if (ImGui::Button(T("Skip for now##tc_skip"))) launcher_model_skip_toolchain_update(m);
    hover_tooltip(T("Keep the installed toolchain for this session."));
  }
  ImGui::SameLine();
  // Only records the result; this frame is still finished, and the frame loop stops at its next
  // check.
  if (ImGui::Button(T("Quit"))) m->result = kClosedResult;
  return started;
}

}  // namespace launcher_setup

// The wizard's media page: heading, BIOS and medium steps, the optional preparation step, the
// status lines and the button row that finishes setup or starts a rebuild.
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/launcher_model.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/setup/setup_views.h"

namespace launcher_setup {

namespace {

const ImVec2 kFinishButton(220, 34);
const ImVec2 kPrepareButton(220, 32);
// While the model holds this result, draw_button_row does not finish setup by itself, so a
// requested relaunch is not replaced.
constexpr int kRelaunchResult = 3;
// Stored by the Quit button.
constexpr int kClosedResult = 2;

// The view's names for the core's setup fields.
bool has_prepare(const LauncherModel* m) { return m->prepare_fn != nullptr || m->prepare_progress_fn != nullptr; }
// When set, the row has no finish button and setup ends as soon as the model allows it.
bool requires_build(const LauncherModel* m) { return m->setup_wizard_offered; }
// When set, the preparation step works on the file already picked in the medium step; otherwise
// its button opens a picker of its own.
bool prepare_uses_game_file(const LauncherModel* m) { return m->setup_needs_media; }
// Decides the wording of the preparation button, and only when the host gives no label. Both the
// flag and the callback are needed.
bool offers_rebuild(const LauncherModel* m) { return m->auto_rebuild_after_disc && m->rebuild_fn != nullptr; }
// Turns an empty text into null, so callers have a single test for "the host gave none".
const char* host_text(const char* text) { return (text != nullptr && text[0] != '\0') ? text : nullptr; }
// The host texts a, b and c replace the button label, title and help of the preparation step, in
// that order. Null keeps the built-in wording.
const char* step_button_text(const LauncherModel* m) { return host_text(m->setup_text_a); }
const char* step_title_text(const LauncherModel* m) { return host_text(m->setup_text_b); }
const char* step_help_text(const LauncherModel* m) { return host_text(m->setup_text_c); }

// A path alone is not enough: the file must count as chosen and its size label must be filled in.
bool game_file_ready(const LauncherModel* m) { return m->rom_chosen && m->rom_path[0] != '\0' && rom_size_known(m); }

void heading(const char* title, const char* text, const LauncherTheme& th) {
  ImGui::PushStyleColor(ImGuiCol_Text, th.accent);
  ImGui::TextUnformatted(title);
  ImGui::PopStyleColor();
  wrapped_text(text, th.text_dim);
}

// The order of the tests matters. Super Nintendo comes first, so it gets its own text with or
// without a BIOS step. The PlayStation and Game Boy Advance texts are reached only with a BIOS
// step; without one, those systems get the general text that names just the medium.
void setup_text(char* out, size_t size, SystemKind kind, bool bios_step, const char* title, const char* noun) {
  if (kind == SystemKind::kSuperNintendo)
    tr_format(out, size,
              "%s needs a playable Super Nintendo %s before you can launch. Pick your file below (you must legally own "
              "this dump).",
              title, noun);
  else if (!bios_step)
    tr_format(out, size,
              "%s needs a playable %s before you can launch. Pick your file below (you must legally own this dump).",
              title, noun);
  else if (kind == SystemKind::kPlayStation)
    tr_format(out, size, "%s needs a %s to launch. You must legally own the dumps.", title, noun);
  else if (kind == SystemKind::kGameBoyAdvance)
    tr_format(
        out, size,
        "%s needs a Game Boy Advance BIOS dump and a playable %s before you can launch. Pick both below (you must "
        "legally own these dumps).",
        title, noun);
  else
    tr_format(out, size,
              "%s needs a BIOS image and a playable %s before you can launch. Pick both below (you must legally own "
              "these dumps).",
              title, noun);
}

// A BIOS that needs a rebuild wins over confirm-only mode, so with both flags set the rebuild text
// is shown. The last case is the first setup, worded by setup_text.
void draw_heading(const LauncherModel* m, const LauncherTheme& th, SystemKind kind, bool confirm_only, bool regen) {
  char title[160], text[768];
  const char* noun = media_noun(m);
  if (regen) {
    tr_format(text, sizeof text,
              "%s was built against a different BIOS. Keep your selection below and choose Generate & rebuild to "
              "compile this one in (you need a disc image for that), or switch back to OpenBIOS to play now.",
              game_title(m));
    heading(T("Rebuild required for this BIOS"), text, th);
  } else if (confirm_only) {
    // Both formats take the noun as their one argument, so a single call serves with and without a
    // BIOS.
    tr_format(title, sizeof title, m->bios_used ? "Confirm BIOS and %s" : "Confirm %s", noun);
    if (m->bios_used && kind == SystemKind::kPlayStation)
      tr_format(text, sizeof text,
                "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a Redump-style "
                ".cue with sibling .bin tracks so %s can launch. Your previous disc/BIOS picks were cleared from "
                "settings.",
                game_title(m));
    else if (m->bios_used)
      tr_format(text, sizeof text,
                "This build is already ready. Confirm a BIOS image and a playable %s below \xE2\x80\x94 previous "
                "picks were cleared from settings.",
                noun);
    else
      tr_format(text, sizeof text,
                "This build is already ready. Confirm a playable %s below \xE2\x80\x94 the previous pick was "
                "cleared from settings.",
                noun);
    heading(title, text, th);
  } else {
    setup_text(text, sizeof text, kind, m->bios_used, game_title(m), noun);
    heading(T("Setup required"), text, th);
  }
}

// Only hands over a request. The job starts from on_done once a path is there, so the caller must
// not expect it to be running on return.
void start_prepare_from_pick(LauncherModel* m, SystemKind kind) {
  PickRequest request;
  const bool ps = kind == SystemKind::kPlayStation;
  request.title = T(ps ? "Select disc (.cue/.bin/.car)" : "Select raw disc dump to convert");
  request.patterns = ps ? std::vector<std::string>{"*.cue", "*.bin", "*.car"}
                        : std::vector<std::string>{"*.cue", "*.iso", "*.bin", "*.img", "*.car", "*.chd", "*.*"};
  request.filter_label = T(ps ? "PlayStation disc (.cue/.bin/.car)" : "Disc dump");
  request.inline_mode = true;
  // Holds the model by pointer, so the model must live until the pick is over. A null path starts
  // nothing.
  request.on_done = [m](const char* path) {
    if (path != nullptr) launcher_model_start_prepare_disc(m, path);
  };
  ui_pick(m, std::move(request));
}

// True when a job runs after the click.
bool draw_prepare_step(LauncherModel* m, const LauncherTheme& th, SystemKind kind) {
  const bool ps = kind == SystemKind::kPlayStation;
  // The number follows the steps drawn above: BIOS 1 and medium 2 make this step 3, and without a
  // BIOS step it is 2. draw_medium_step counts by the same flag.
  const char* s = m->bios_used ? "3" : "2";
  char title[320];
  if (step_title_text(m) != nullptr)
    tr_format(title, sizeof title, "%s. %s", s, step_title_text(m));
  else
    tr_format(title, sizeof title, ps ? "%s. Generate from disc" : "%s. Convert raw dump (optional)", s);
  step_title(title, th);
  const char* help = step_help_text(m);
  wrapped_text(help != nullptr ? help
               : ps ? T("Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with the "
                        "local SDK, then verifies digests against the game identity. Always point Generate at the .cue "
                        "when one exists.")
                    : T("If your disc image is a raw dump that this game cannot boot directly, convert it here. Output "
                        "is written next to the game."),
               th.text_dim);
  // The first that applies wins: the host's label, the rebuild wording, then the wording for the
  // system.
  const char* label = step_button_text(m) != nullptr ? step_button_text(m)
                      : offers_rebuild(m)            ? T("Generate & rebuild\xE2\x80\xA6")
                      : ps                           ? T("Prepare disc\xE2\x80\xA6")
                                                     : T("Convert raw dump\xE2\x80\xA6");
  // ImGui takes the widget's identity from "###" onwards, so the button stays the same widget when
  // its label changes with the model or the language.
  const std::string id = std::string(label) + "###setup_prepare";
  if (prepare_uses_game_file(m)) {
    // Without a ready file the button is disabled and the tooltip names what is missing, so
    // rom_path is passed on only when it is filled.
    const bool ready = game_file_ready(m);
    if (button_if(id.c_str(), kPrepareButton, ready)) launcher_model_start_prepare_disc(m, m->rom_path);
    if (!ready) {
      char tip[160];
      tr_format(tip, sizeof tip, "Select a verified %s first", media_noun(m));
      hover_tooltip(tip);
    }
  } else if (ImGui::Button(id.c_str(), kPrepareButton)) {
    start_prepare_from_pick(m, kind);
  }
  // Reports the model's job flag and not the click, so a job that was already running gives true
  // as well.
  return m->job_running;
}

// Gives the first reason that applies, from the missing file through the running job and the BIOS
// to the disc check. Keep the most basic reason first, since only one is shown.
const char* finish_tooltip(const LauncherModel* m) {
  // Static because the pointer is returned. The next call may overwrite the text, so use it at
  // once.
  static char tip[160];
  if (!(m->rom_chosen && m->rom_path[0] != '\0')) {
    tr_format(tip, sizeof tip, "Select a %s first", media_noun(m));
    return tip;
  }
  if (m->job_running) return T("Wait for the current job to finish");
  // A BIOS that needs a rebuild is reported before one that is not verified, as the two call for
  // different steps from the player.
  if (m->bios_used) {
    if (m->bios_needs_regen) return T("Generate & rebuild with this BIOS first, or switch to OpenBIOS");
    if (!m->bios_verified) return T("BIOS check required");
  }
  const bool disc_profile = m->profile != nullptr && m->profile->disc_media == 1;
  if (m->netplay_enabled && disc_profile && m->disc_info_b == 0) return T("Disc mount / track layout not accepted");
  // None of these reasons applies, although the model may still refuse to finish.
  return nullptr;
}

// True when a job runs after the click.
bool draw_button_row(LauncherModel* m, bool confirm_only, bool regen, bool prepare_shown) {
  bool started = false, first = true;
  // Puts a button on the row of the one before it, except for the first. Which buttons appear
  // varies, so each case calls this before drawing and none needs to know whether it leads the
  // row.
  auto next = [&first] {
    if (!first) ImGui::SameLine();
    first = false;
  };
  if (m->toolchain_step) {
    next();
    if (ImGui::Button(T("Back"))) {
      // Returns to step 0 and clears both message texts, so a message from this page does not stay
      // behind.
      m->setup_step = 0;
      m->toolchain_keep_current = false;
      m->job_error[0] = m->job_status[0] = '\0';
    }
  }
  // One of three cases fills the middle of the row: rebuild or OpenBIOS, a build that finishes by
  // itself, or a finish button. When the preparation step is shown, its own button covers the
  // rebuild, so regen does not lead here.
  if (regen && !prepare_shown) {
    next();
    // A null blocker means the rebuild may start; otherwise the same text disables the button and
    // explains why.
    const char* blocker = launcher_model_setup_bios_regen_blocker(m);
    if (button_if(T("Generate & rebuild"), ImVec2(0, 0), blocker == nullptr)) {
      launcher_model_setup_start_bios_regen(m);
      // Read after the call, so a start that did not lead to a running job is not reported as one.
      started = m->job_running;
    }
    if (blocker != nullptr) hover_tooltip(T(blocker));
    next();
    if (ImGui::Button(T("Use OpenBIOS"))) launcher_model_request_bios_path(m, "");
    hover_tooltip(T("Play now with the bundled OpenBIOS (no rebuild)."));
  } else if (requires_build(m)) {
    // No finish button: the wizard closes by itself once the build is there, unless the job
    // already asked for a relaunch.
    if (launcher_model_can_finish_setup(m) != 0 && m->result != kRelaunchResult) launcher_model_finish_setup(m);
  } else {
    next();
    char label[160];
    if (confirm_only)
      tr_format(label, sizeof label, m->bios_used ? "Confirm BIOS and %s" : "Confirm %s", media_noun(m));
    else
      std::snprintf(label, sizeof label, "%s", T("Continue to launcher"));
    // Asked once, so that the button state and the tooltip agree within the frame.
    const bool can_finish = launcher_model_can_finish_setup(m) != 0;
    // The part from "###" fixes the button's identity, while the label before it depends on the
    // mode and the noun.
    if (button_if((std::string(label) + "###setup_finish").c_str(), kFinishButton, can_finish))
      launcher_model_finish_setup(m);
    if (!can_finish) hover_tooltip(finish_tooltip(m));
  }
  // Quit is drawn in all three cases. When no other button was drawn, it becomes the first of the
  // row.
  next();
  if (ImGui::Button(T("Quit"))) m->result = kClosedResult;
  return started;
}

}  // namespace

// Draws the page once, from top to bottom. The three mode flags are read at the start and handed
// down, so the heading, the steps and the button row go by the same answers even if a click in
// between changes the model. The result is true when a job runs after the preparation step or the
// rebuild button.
bool draw_media_page(LauncherModel* m, const LauncherTheme& th) {
  const SystemKind kind = system_kind(m->system_name);
  const bool confirm_only = launcher_model_setup_media_confirm_only(m) != 0;
  const bool regen = launcher_model_setup_needs_bios_regen(m) != 0;
  // Confirm-only mode hides the preparation step even if the host offers one; a needed rebuild
  // then gets its button in the button row.
  const bool prepare_shown = !confirm_only && has_prepare(m);
  draw_heading(m, th, kind, confirm_only, regen);
  if (m->bios_used) draw_bios_step(m, th, kind);
  draw_medium_step(m, th, kind);
  // The && also decides whether the step is drawn at all.
  bool started = prepare_shown && draw_prepare_step(m, th, kind);
  ImGui::Spacing();
  // Comes after the steps, so a message set by a click above, such as the result of the disc
  // search, shows in the same frame. Status and error can both be visible.
  if (m->job_status[0] != '\0') wrapped_text(m->job_status, th.good);
  if (m->job_error[0] != '\0') wrapped_text(m->job_error, th.warn);
  ImGui::Spacing();
  // Called in the condition so that the row is drawn in either case. Writing "started ||
  // draw_button_row(...)" would drop the buttons whenever the preparation step had returned true.
  if (draw_button_row(m, confirm_only, regen, prepare_shown)) started = true;
  return started;
}

}  // namespace launcher_setup

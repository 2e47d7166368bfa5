// The confirm modals the model requests by flag: opened every frame while the flag is set,
// centred and sized to their content, without a close box.
#include <imgui.h>

#include <string>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/picks/launcher_pick.h"

namespace {

// Height of the buttons in the BIOS, PGO and FMV modals. The skip and restore modals pass 0
// instead, which leaves the height to ImGui.
constexpr float kModalButtonH = 32;

const char* T(const char* s) { return launcher_i18n_text(s); }

// Opens the modal while its flag is set; true while it is shown. The popup's identity is the
// untranslated title (after "###"), so a translated title names the same modal.
bool begin_modal(const char* title, bool requested) {
  // ImGui restarts its hash at "###", so this bare id and the full label built below give the same
  // popup id. The id also depends on the ID stack, so the open check, the opening and the begin
  // all have to run at the same level.
  const std::string id = std::string("###") + title;
  // A popup that is still open after its flag was cleared goes on to be drawn, so that end_modal
  // gets the chance to close it.
  if (!requested && !ImGui::IsPopupOpen(id.c_str())) return false;
  if (requested && !ImGui::IsPopupOpen(id.c_str())) ImGui::OpenPopup(id.c_str());
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The 0.5 pivot puts the modal's own middle on the viewport's centre. The position is applied
  // only on appearing, so a modal the user has moved stays where it was put.
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  const std::string label = std::string(T(title)) + id;
  // When this returns false, EndPopup must not be called, which is why the callers return at once.
  return ImGui::BeginPopupModal(label.c_str(), nullptr,
                                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
}

// Closes a modal whose flag was cleared, then ends it.
void end_modal(bool still_requested) {
  // Has to run before EndPopup, while the modal is still the current popup. Callers read the flag
  // again after their buttons, so a handler that clears it closes the modal in the same frame.
  if (!still_requested) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
}

// Translates text itself, so callers pass the source string. Nothing is read as a format, so a
// percent sign in a path prints as it is. A null colour keeps the current text colour.
void wrapped(const char* text, float wrap, const ImVec4* colour = nullptr) {
  // ImGui takes a position inside the window here, not a width. With the cursor at 8 and a wrap of
  // 420, lines break at 428.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
  if (colour != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, *colour);
  ImGui::TextUnformatted(T(text));
  if (colour != nullptr) ImGui::PopStyleColor();
  ImGui::PopTextWrapPos();
}

// Generating needs both a chosen disc with a path and at least one of the two prepare hooks.
bool can_generate(const LauncherModel* m) {
  return m->rom_chosen && m->rom_path[0] != '\0' && (m->prepare_fn != nullptr || m->prepare_progress_fn != nullptr);
}

// The three buttons both BIOS modals share.
void bios_buttons(LauncherModel* m, void (*generate)(LauncherModel*), void (*openbios)(LauncherModel*),
                  void (*cancel)(LauncherModel*)) {
  // Taken once, because generate runs between BeginDisabled and EndDisabled and may change the
  // model. Asking again could leave the pair unmatched.
  const bool enabled = can_generate(m);
  if (!enabled) ImGui::BeginDisabled();
  if (ImGui::Button(T("Generate & rebuild\xE2\x80\xA6"), ImVec2(200, kModalButtonH)) && enabled) generate(m);
  if (!enabled) ImGui::EndDisabled();
  // ImGui reports a disabled item as not hovered unless asked otherwise. The test reads the last
  // item, so it has to come before the next button.
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    // A missing hook outranks a missing disc: with neither, the tooltip says that generating is
    // unavailable, since choosing a disc would not enable the button.
    const bool hooks = m->prepare_fn != nullptr || m->prepare_progress_fn != nullptr;
    vui::tooltip_for_last_item(hooks ? T("Select a disc image first")
                                     : T("Generate is unavailable (project/SDK not found).\n"
                                         "Start the game through its launcher tool or from its source tree (src/current)."));
  }
  ImGui::SameLine();
  // This button and Cancel stay outside the disabled pair, so there is a way on even when
  // generating is impossible.
  if (ImGui::Button(T("Use OpenBIOS"), ImVec2(130, kModalButtonH))) openbios(m);
  ImGui::SameLine();
  if (ImGui::Button(T("Cancel"), ImVec2(100, kModalButtonH))) cancel(m);
}

void bios_message(const LauncherModel* m, const LauncherTheme& th) {
  if (m->bios_message[0] == '\0') return;
  ImGui::Dummy(ImVec2(0, 6));
  wrapped(m->bios_message, 420, &th.warn);
}

// Joins two model calls into the single callback bios_buttons takes. The cancel comes first so
// that it acts on the pending switch and not on the request that follows.
void switch_openbios(LauncherModel* m) {
  launcher_model_bios_confirm_cancel(m);
  launcher_model_request_bios_path(m, "");
}

void draw_bios_switch(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("Switch BIOS?", m->bios_confirm_open)) return;
  wrapped("This retail BIOS is not compiled into the current build yet. Generate & rebuild will emit its BIOS C and "
          "rebuild the game binary with your current disc and toolchain. OpenBIOS switches never need this \xE2\x80\x94 "
          "use Use OpenBIOS instead.",
          420);
  ImGui::Dummy(ImVec2(0, 8));
  // Shows the path waiting for confirmation, whereas draw_bios_play shows the one already stored
  // in the settings.
  if (m->bios_pending_path[0] != '\0') {
    ImGui::TextColored(th.text_dim, "%s", T("Selected:"));
    wrapped(m->bios_pending_path, 420);
  } else {
    ImGui::TextColored(th.text_dim, "%s", T("Selected: OpenBIOS"));
  }
  bios_message(m, th);
  ImGui::Dummy(ImVec2(0, 12));
  bios_buttons(m, launcher_model_bios_confirm_accept, switch_openbios, launcher_model_bios_confirm_cancel);
  end_modal(m->bios_confirm_open);
}

// Shares its buttons with draw_bios_switch but hands them the play prompt's own handlers, so
// choosing OpenBIOS is one model call here.
void draw_bios_play(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("BIOS not ready to Play", m->bios_play_prompt)) return;
  wrapped("The selected retail BIOS is not compiled into this build. Generate & rebuild with it (same disc and "
          "toolchain), switch to OpenBIOS to Play without rebuilding, or cancel and keep the current selection.",
          440);
  const char* bios = m->settings.bios_path;
  if (bios[0] != '\0') {
    ImGui::TextUnformatted(T("Current selection:"));
    wrapped(bios, 440);
  } else {
    ImGui::TextUnformatted(T("Current selection: OpenBIOS"));
  }
  bios_message(m, th);
  ImGui::Dummy(ImVec2(0, 12));
  bios_buttons(m, launcher_model_bios_play_generate, launcher_model_bios_play_use_openbios,
               launcher_model_bios_play_cancel);
  end_modal(m->bios_play_prompt);
}

void draw_pgo(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("Optimize FMV Playback?", m->pgo_confirm_open)) return;
  wrapped("This will rebuild an instrumented binary, run the intro FMV in PGO training mode (video window open "
          "\xE2\x80\x94 do not close or interact with it), then rebuild the game with those profiles. Existing "
          "generated C is reused; the setup wizard is not run.",
          460);
  ImGui::Dummy(ImVec2(0, 8));
  wrapped("Expect several minutes. Keep this launcher open until training finishes, then the optimized binary "
          "relaunches.",
          460, &th.warn);
  ImGui::Dummy(ImVec2(0, 6));
  wrapped("Each peer may run this independently for rollback netplay. Digests must still match.", 460, &th.text_dim);
  ImGui::Dummy(ImVec2(0, 12));
  // The buttons only call the model. The modal stays up until pgo_confirm_open is cleared, which
  // end_modal looks at below.
  if (ImGui::Button(T("Start training"), ImVec2(160, kModalButtonH))) launcher_model_pgo_confirm_accept(m);
  ImGui::SameLine();
  if (ImGui::Button(T("Cancel"), ImVec2(100, kModalButtonH))) launcher_model_pgo_confirm_cancel(m);
  end_modal(m->pgo_confirm_open);
}

// Kept apart from draw_pgo although both rebuild: by their texts, this one regenerates the game C
// without training, while that one trains and reuses the C.
void draw_fmv_timing(LauncherModel* m, const LauncherTheme& th) {
  if (!begin_modal("Apply FMV Timing Opt?", m->fmv_confirm_open)) return;
  wrapped("This regenerates game C from game.toml (including load_charge_batch for VLC leaves), then rebuilds. It "
          "does not disable load-delay and does not run PGO training.",
          460);
  ImGui::Dummy(ImVec2(0, 8));
  wrapped("Expect a few minutes for generate + rebuild. The launcher will relaunch the new binary when done.", 460,
          &th.warn);
  ImGui::Dummy(ImVec2(0, 6));
  wrapped("Both peers need the same load_charge_batch setting for matching rollback digests.", 460, &th.text_dim);
  ImGui::Dummy(ImVec2(0, 12));
  if (ImGui::Button(T("Generate & rebuild"), ImVec2(180, kModalButtonH))) launcher_model_fmv_timing_confirm_accept(m);
  ImGui::SameLine();
  if (ImGui::Button(T("Cancel"), ImVec2(100, kModalButtonH))) launcher_model_fmv_timing_confirm_cancel(m);
  end_modal(m->fmv_confirm_open);
}

// The skip and restore modals close only through their own buttons.
void draw_skip(LauncherModel* m) {
  if (!begin_modal("Skip the launcher on boot?", m->skip_confirm_open)) return;
  // TextWrapped keeps a wrap position that is already pushed. Without one it would wrap at the
  // window's edge, which an auto-sized modal derives from its content.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420);
  ImGui::TextWrapped("%s", T("The launcher will no longer appear - the game boots straight in. Run with "
                             "\"--launcher\" or set \"SkipLauncher = 0\" in config.ini to bring it back."));
  ImGui::PopTextWrapPos();
  if (ImGui::Button(T("Cancel"), ImVec2(120, 0))) {
    // The flag and the popup both have to go. With the flag still set, begin_modal would open the
    // modal again next frame; with only the flag cleared, it would stay on screen, because
    // end_modal is not used here.
    launcher_model_skip_cancel(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(T("Skip on Boot"), ImVec2(140, 0))) {
    launcher_model_skip_confirm(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_restore(LauncherModel* m) {
  if (!begin_modal("Restore default settings?", m->restore_defaults_confirm)) return;
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420);
  ImGui::TextWrapped("%s", T("This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, "
                             "and save states are not changed."));
  ImGui::PopTextWrapPos();
  // Both buttons pair the model call with closing the popup, for the same reason as in draw_skip.
  if (ImGui::Button(T("Cancel"), ImVec2(120, 0))) {
    launcher_model_cancel_restore_defaults(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(T("Restore Defaults"), ImVec2(150, 0))) {
    launcher_model_restore_defaults(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace

// Called every frame inside the launcher window, so that popup ids are formed at the same ID level
// each time. Each confirm modal here returns at once when it is neither requested nor open.
void draw_confirm_modals(LauncherModel* model, const LauncherTheme& theme) {
  draw_bios_switch(model, theme);
  draw_bios_play(model, theme);
  draw_pgo(model, theme);
  draw_fmv_timing(model, theme);
  draw_builtin_picker_modal(theme);
  draw_skip(model);
  draw_netplay_modals(model, theme);
  draw_restore(model);
}

// The Automatch modal with its "Match found" prompt, the player menu and the Report Message
// modal.
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_text.h"
#include "launcher/online/vantro_moderation.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_views.h"

namespace {

// Drives automatch from queue choice to answered offer, and lets a player be ignored, blocked or
// reported. The modals are immediate-mode: flags and text buffers in m->np carry their state
// between frames, while queues, offers and states are read from the host's netplay table on each
// draw. draw_netplay_automatch_modal also polls for an offer, so it has to run each frame even
// while the queue picker is closed. np_player_menu fills the report fields and raises report_open,
// which draw_netplay_report_modal then picks up. Table entries may be null and are tested before
// use.
const char* T(const char* s) { return launcher_i18n_text(s); }

constexpr int kOnlineMode = 2;
// The two automatch_state values that keep the offer prompt open: not yet answered here, and
// accepted here while the other player decides. Other values close it.
constexpr int kOfferWaiting = 2, kOfferAccepted = 3;
constexpr int kWarnSeconds = 5;

// key is what goes to the server with a report; label is what the player reads, and it alone
// passes through translation.
struct Reason {
  const char* key;
  const char* label;
};
constexpr Reason kReasons[] = {
    {"harassment", "Harassment"}, {"hate_speech", "Hate speech"}, {"threats", "Threats"},
    {"sexual_content", "Sexual content"}, {"spam", "Spam"}, {"cheating_claim", "Cheating claim"},
    {"other", "Something else"},
};
constexpr int kReasonCount = static_cast<int>(sizeof kReasons / sizeof kReasons[0]);

void dim(const LauncherTheme& th, const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void centre_next() {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
}

// Follows the host's state rather than the player's clicks: Accept and Decline just send an
// answer, and the prompt changes or closes when automatch_state reports something new. A missing
// automatch_state entry reads as 0, which is no offer.
void offer_popup(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t) {
  const int state = t->automatch_state != nullptr ? t->automatch_state(t->user_data) : 0;
  if (state != kOfferWaiting && state != kOfferAccepted) {
    m->np.offer_popup_open = false;
    // CloseCurrentPopup acts on the popup being built, so the prompt has to be begun once more in
    // order to be closed.
    if (ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
    }
    return;
  }
  // OpenPopup is called once per offer, not on each frame. Going from waiting to accepted keeps
  // the flag set, so the same window stays up and just its lower half changes.
  if (!m->np.offer_popup_open) {
    m->np.offer_popup_open = true;
    ImGui::OpenPopup("Match found");
  }
  centre_next();
  // EndPopup may be called only when the begin returned true, hence the plain return.
  if (!ImGui::BeginPopupModal("Match found", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  VantroLauncherCNetplayOffer offer;
  std::memset(&offer, 0, sizeof offer);
  // details is false when the entry is missing or the call returns 0; the prompt then falls back
  // to general wording and still offers both buttons.
  const bool details = t->match_offer != nullptr && t->match_offer(t->user_data, &offer) != 0;
  // The host may fill a text field to its last byte, so the four fields are terminated before they
  // are read as strings.
  offer.opponent[sizeof offer.opponent - 1] = offer.handle[sizeof offer.handle - 1] = '\0';
  offer.queue[sizeof offer.queue - 1] = offer.country[sizeof offer.country - 1] = '\0';
  char text[160];
  if (details) {
    np_draw_country_flag(th, offer.country);
    draw_emoji_text(offer.opponent[0] != '\0' ? offer.opponent : "Opponent", 96);
    if (offer.handle[0] != '\0') {
      std::snprintf(text, sizeof text, "@%s", offer.handle);
      dim(th, text);
    }
    ImGui::Spacing();
    if (offer.queue[0] != '\0') {
      std::snprintf(text, sizeof text, "Queue: %s", offer.queue);
      ImGui::TextUnformatted(text);
    }
    // A negative latency stands for unknown; 0 is a real value and prints as ~0 ms.
    if (offer.latency_ms < 0) std::snprintf(text, sizeof text, "%s", "Estimated latency: unknown");
    else std::snprintf(text, sizeof text, "Estimated latency: ~%d ms", offer.latency_ms);
    dim(th, text);
  } else {
    ImGui::TextUnformatted(T("An opponent is ready."));
  }
  ImGui::Spacing();
  if (state == kOfferAccepted) {
    std::snprintf(text, sizeof text, "Waiting for %s to accept...",
                  details && offer.opponent[0] != '\0' ? offer.opponent : "the other player");
    ImGui::PushStyleColor(ImGuiCol_Text, th.accent_text);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
    ImGui::Spacing();
    dim(th, T("If they decline you go back to the front of the queue, not the back."));
  } else {
    if (details) {
      std::snprintf(text, sizeof text, "Auto-declines in %ds", offer.seconds_left);
      // The countdown turns to the warning colour at the limit itself: 6 is drawn normally, 5 and
      // below as a warning.
      ImGui::PushStyleColor(ImGuiCol_Text, offer.seconds_left > kWarnSeconds ? th.text : th.warn);
      ImGui::TextUnformatted(text);
      ImGui::PopStyleColor();
      ImGui::Spacing();
    }
    // The button is evaluated before the null test, so it is drawn even when the host has no
    // answer_offer; a click then does nothing.
    if (ImGui::Button(T("Accept"), ImVec2(140, 34)) && t->answer_offer != nullptr) t->answer_offer(t->user_data, 1);
    ImGui::SameLine();
    if (ImGui::Button(T("Decline"), ImVec2(140, 34)) && t->answer_offer != nullptr) t->answer_offer(t->user_data, 0);
    dim(th, T("Declining or letting this lapse puts you on a short queue cooldown."));
  }
  ImGui::EndPopup();
}

}  // namespace

// Joins a queue, with a null id sent as an empty string. The host returns nonzero on refusal, and
// its own error text is preferred over the built-in one when it is not empty. Success clears
// netplay_status, so an earlier failure does not linger beside a joined queue.
void np_automatch_queue(LauncherModel* m, const char* queue_id) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr || t->join_queue == nullptr) return;
  if (t->join_queue(t->user_data, queue_id != nullptr ? queue_id : "") != 0) {
    const char* why = t->automatch_error != nullptr ? t->automatch_error(t->user_data) : nullptr;
    launcher_text::copy(m->netplay_status, why != nullptr && why[0] != '\0' ? why : "Could not join the automatch queue.");
  } else {
    m->netplay_status[0] = '\0';
  }
}

void draw_netplay_automatch_modal(LauncherModel* m, const LauncherTheme& th) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  if (np_begin_modal("Automatch", &m->np.automatch_open)) {
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30);
    ImGui::TextUnformatted(T("Pick a queue. The server owns these settings for the whole match -- both players agreed to "
                             "them by queueing here, so neither side can change them once a pair is found."));
    ImGui::PopTextWrapPos();
    ImGui::Spacing();
    const int q = t->queue_count != nullptr ? t->queue_count(t->user_data) : 0;
    for (int i = 0; i < q && t->queue_at != nullptr; ++i) {
      VantroLauncherCNetplayQueue rec;
      std::memset(&rec, 0, sizeof rec);
      // A queue the host does not deliver is skipped without ending the list.
      if (t->queue_at(t->user_data, i, &rec) == 0) continue;
      rec.id[sizeof rec.id - 1] = rec.name[sizeof rec.name - 1] = rec.title[sizeof rec.title - 1] = '\0';
      rec.description[sizeof rec.description - 1] = rec.release[sizeof rec.release - 1] = '\0';
      // Two queues may share a title, and ImGui derives a button's identity from its label; the
      // index keeps them apart.
      ImGui::PushID(i);
      if (ImGui::Button(rec.title[0] != '\0' ? rec.title : rec.name, ImVec2(280, 34))) {
        np_automatch_queue(m, rec.id);
        // The flag and ImGui's own popup stack each record that the modal is open, so both are
        // cleared. This happens even when joining failed, as the reason is shown through
        // netplay_status. The loop still finishes, so PopID and EndPopup stay balanced.
        m->np.automatch_open = false;
        ImGui::CloseCurrentPopup();
      }
      if (rec.description[0] != '\0') dim(th, rec.description);
      if (rec.release[0] != '\0') {
        char release[48];
        std::snprintf(release, sizeof release, "Release %s", rec.release);
        dim(th, release);
      }
      ImGui::Spacing();
      ImGui::PopID();
    }
    // Also reached when the host has no queue_count, because q is then 0.
    if (q <= 0) {
      ImGui::PushStyleColor(ImGuiCol_Text, th.warn);
      ImGui::TextUnformatted(T("This server has no automatch queues."));
      ImGui::PopStyleColor();
    }
    if (ImGui::Button(T("Cancel"), ImVec2(120, 0))) {
      m->np.automatch_open = false;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  // Outside the modal's block on purpose: an offer can arrive after the picker has closed.
  offer_popup(m, th, t);
}

// Attaches a context menu to the item drawn just before the call, so callers must put nothing in
// between. The popup id is fixed, so callers listing several players need a distinct ImGui id
// pushed for each. account_id, name and message_id may be null.
void np_player_menu(LauncherModel* m, const LauncherTheme& th, const char* account_id, const char* name, const char* message_id) {
  if (m->np.netplay_mode != kOnlineMode) return;
  if (!ImGui::BeginPopupContextItem("##player_menu")) return;
  const char* shown_name = name != nullptr && name[0] != '\0' ? name : "Player";
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  draw_emoji_text(shown_name, 96);
  ImGui::PopStyleColor();
  ImGui::Separator();
  // Moderation entries are keyed by account, so without one the menu explains itself and ends
  // here, which leaves out reporting as well.
  if (account_id == nullptr || account_id[0] == '\0') {
    dim(th, T("Signed-out players cannot be ignored:"));
    dim(th, T("there is no account to remember."));
    ImGui::EndPopup();
    return;
  }
  const int level = vantro_moderation_level(account_id);
  // A toggle between none and ignored. It is ticked but disabled for a blocked player, because
  // blocking already includes ignoring; otherwise a click here would drop the block to none.
  if (ImGui::MenuItem(T("Ignore Player"), nullptr, level != VANTRO_MOD_NONE, level != VANTRO_MOD_BLOCKED))
    vantro_moderation_set(account_id, name, level == VANTRO_MOD_NONE ? VANTRO_MOD_IGNORED : VANTRO_MOD_NONE);
  vui::tooltip_for_last_item(T(level == VANTRO_MOD_BLOCKED ? "Already blocked, which includes this"
                                                           : "Hide their chat. They can still be in your lobby."));
  // Blocking replaces an ignore, and unblocking goes to none, not back: ignored, blocked, then
  // unblocked ends with the player's chat visible again.
  if (ImGui::MenuItem(T("Block Player"), nullptr, level == VANTRO_MOD_BLOCKED))
    vantro_moderation_set(account_id, name, level != VANTRO_MOD_BLOCKED ? VANTRO_MOD_BLOCKED : VANTRO_MOD_NONE);
  vui::tooltip_for_last_item(T("Hide their chat, hide them from the lists, and ask the matchmaker not to pair you."));
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t != nullptr && message_id != nullptr && message_id[0] != '\0' && t->report_message != nullptr) {
    ImGui::Separator();
    if (ImGui::MenuItem(T("Report Message..."))) {
      // The id and name are copied because the caller's strings may belong to a record that is
      // gone by the next frame, while the report modal stays open much longer. The note, error and
      // reason are reset so that nothing carries over from an earlier report.
      launcher_text::copy(m->np.report_message_id, message_id);
      launcher_text::copy(m->np.report_sender, shown_name);
      m->np.report_note[0] = m->np.report_error[0] = '\0';
      m->np.report_reason = 0;
      m->np.report_open = true;
    }
    vui::tooltip_for_last_item(T("Send this line to the server's moderation queue. The server records what IT relayed, not "
                                 "text from here."));
  }
  ImGui::Separator();
  // Just raises a flag; the menu closes on the click, so the list cannot be drawn from inside it.
  if (ImGui::MenuItem(T("Moderation list..."))) m->np.moderation_open = true;
  ImGui::EndPopup();
}

// The report's reason key: a reason outside the table is the first one.
const char* np_report_reason_key(int reason) { return kReasons[reason >= 0 && reason < kReasonCount ? reason : 0].key; }

void draw_netplay_report_modal(LauncherModel* m, const LauncherTheme& th) {
  LauncherNetplayState& np = m->np;
  if (!np_begin_modal("Report Message", &np.report_open, 520)) return;
  dim(th, T("Reporting a message from"));
  ImGui::SameLine(0, 5);
  draw_emoji_text(np.report_sender, 96);
  ImGui::Spacing();
  // The index is brought into range before it is used on kReasons for the combo's preview.
  if (np.report_reason < 0 || np.report_reason >= kReasonCount) np.report_reason = 0;
  dim(th, T("Reason"));
  ImGui::SetNextItemWidth(260);
  if (ImGui::BeginCombo("##report_reason", T(kReasons[np.report_reason].label))) {
    for (int i = 0; i < kReasonCount; ++i)
      if (ImGui::Selectable(T(kReasons[i].label), i == np.report_reason)) np.report_reason = i;
    ImGui::EndCombo();
  }
  ImGui::Spacing();
  dim(th, T("Anything to add (optional)"));
  ImGui::SetNextItemWidth(460);
  ImGui::InputTextWithHint("##report_note", T("What happened, in a sentence"), np.report_note, sizeof np.report_note);
  ImGui::Spacing();
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 460);
  dim(th, T("The server already has the message and records its own copy, along with a little of the conversation around "
            "it. Nothing is sent from here except the reason and your note."));
  ImGui::PopTextWrapPos();
  if (np.report_error[0] != '\0') {
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, th.warn);
    ImGui::TextUnformatted(np.report_error);
    ImGui::PopStyleColor();
  }
  if (ImGui::Button(T("Cancel"), ImVec2(120, 0))) {
    np.report_open = false;
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  // Sending needs the table, its report entry and a message id. This is worked out on each frame,
  // so the button greys out if the table goes away while the modal is open.
  const bool can_send = t != nullptr && t->report_message != nullptr && np.report_message_id[0] != '\0';
  if (!can_send) ImGui::BeginDisabled();
  if (ImGui::Button(T("Send Report"), ImVec2(150, 0)) && can_send) {
    const char* ids[1] = {np.report_message_id};
    // Nonzero is a failure: the modal stays open with the note intact, so the player can try
    // again. On success it closes, and the confirmation goes to netplay_status because the modal's
    // own error line is no longer drawn.
    if (t->report_message(t->user_data, ids, 1, np_report_reason_key(np.report_reason), np.report_note) != 0) {
      launcher_text::copy(np.report_error, "Could not send the report. Are you still connected?");
    } else {
      np.report_open = false;
      ImGui::CloseCurrentPopup();
      launcher_text::copy(m->netplay_status, "Report sent to the moderation queue.");
    }
  }
  if (!can_send) ImGui::EndDisabled();
  ImGui::EndPopup();
}

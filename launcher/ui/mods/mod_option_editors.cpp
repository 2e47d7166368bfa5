// The option row of the mods detail panes and its integer and text editors. The row only
// produces a value as text; the calling pane stores it through its own table entry.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include <imgui.h>
#include <imgui_internal.h>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/mods/mod_table.h"
#include "launcher/ui/mods/mod_views.h"

namespace {

constexpr float kControlX = 260;
constexpr float kControlWidth = 230;
constexpr float kTooltipWrap = 420;
constexpr size_t kEditBytes = 128;
enum OptionKind : int32_t { kBoolean = 0, kChoice = 1, kInteger = 2, kText = 3 };

// The text field being edited, and its working text: the host's value never overwrites what the
// player is typing.
ImGuiID s_owner = 0;
char s_edit[kEditBytes];

// Working value of each integer field and the host text it was last synchronised from.
struct IntegerEdit {
  int64_t value = 0;
  std::string source;
};
std::unordered_map<ImGuiID, IntegerEdit>& integer_edits() {
  static std::unordered_map<ImGuiID, IntegerEdit> edits;
  return edits;
}

int64_t clamp_to(int64_t v, int64_t min, int64_t max) {
  if (v > max) v = max;
  if (v < min) v = min;
  return v;
}

// strtoll's base-10 value, or min when it overflows or leaves characters behind.
int64_t parse_value(const char* text, int64_t min) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return min;
  return v;
}

// The id the next widget with this label gets. Dear ImGui 1.86's GetID also keeps the id alive,
// which would make the integer field's group miss its own active field.
ImGuiID widget_id(const char* label) { return ImGui::GetCurrentWindow()->GetIDNoKeepAlive(label); }

void label_then_control() {
  ImGui::SameLine(kControlX);
  ImGui::SetNextItemWidth(kControlWidth);
}

bool draw_choice(const VantroLauncherCModOption& option, const ModChoiceFetch& fetch, char* edit) {
  ImGui::TextUnformatted(option.label);
  label_then_control();
  std::string preview = option.value;
  for (int32_t i = 0; i < option.choice_count && fetch; ++i) {
    VantroLauncherCModChoice c{};
    if (!fetch(i, &c)) continue;
    mods::terminate(c);
    if (std::strcmp(c.value, option.value) != 0) continue;
    preview = c.label[0] != '\0' ? c.label : c.value;
    break;
  }
  bool changed = false;
  if (ImGui::BeginCombo("##choice", preview.c_str())) {
    for (int32_t i = 0; i < option.choice_count && fetch; ++i) {
      VantroLauncherCModChoice c{};
      if (!fetch(i, &c)) continue;
      mods::terminate(c);
      const bool selected = std::strcmp(c.value, option.value) == 0;
      ImGui::PushID(i);
      if (ImGui::Selectable(c.label, selected)) {
        launcher_text::copy(edit, kEditBytes, c.value);
        changed = true;
      }
      if (selected) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return changed;
}

}  // namespace

int64_t mod_integer_commit_value(int64_t value, int64_t min, int64_t max, int64_t step) {
  const int64_t v = clamp_to(value, min, max);
  const uint64_t s = static_cast<uint64_t>(step > 0 ? step : 1);
  // The distance from min as unsigned: the whole int64 range stays defined.
  return static_cast<int64_t>(static_cast<uint64_t>(v) - (static_cast<uint64_t>(v) - static_cast<uint64_t>(min)) % s);
}

bool draw_mod_integer_option(const VantroLauncherCModOption& option, char* out, size_t out_size) {
  ImGui::TextUnformatted(option.label);
  label_then_control();
  char value[kEditBytes];
  launcher_text::copy(value, option.value);
  const int64_t parsed = parse_value(value, option.min);
  IntegerEdit& entry = integer_edits()[widget_id("##integer")];
  if (entry.source != value) {
    entry.value = clamp_to(parsed, option.min, option.max);
    entry.source = value;
  }
  const int64_t step = option.step > 0 ? option.step : 1;
  const bool changed = ImGui::InputScalar("##integer", ImGuiDataType_S64, &entry.value, &step, nullptr, "%lld");
  const bool commit = ImGui::IsItemDeactivatedAfterEdit() || (changed && !ImGui::IsItemActive());
  if (!commit) return false;
  entry.value = mod_integer_commit_value(entry.value, option.min, option.max, option.step);
  std::snprintf(out, out_size, "%lld", static_cast<long long>(entry.value));
  entry.source = out;
  return true;
}

bool draw_mod_text_option(const VantroLauncherCModOption& option, char* out, size_t out_size) {
  ImGui::TextUnformatted(option.label);
  label_then_control();
  const ImGuiID id = widget_id("##text");
  if (id != s_owner) launcher_text::copy(s_edit, option.value);
  ImGui::InputText("##text", s_edit, sizeof s_edit);
  if (ImGui::IsItemActivated()) s_owner = id;
  bool committed = false;
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    launcher_text::copy(out, out_size, s_edit);
    committed = true;
  }
  if (ImGui::IsItemDeactivated() && s_owner == id) s_owner = 0;
  return committed;
}

bool draw_mod_option_row(const VantroLauncherCModOption& option, const ModChoiceFetch& fetch_choice, char* edit) {
  launcher_text::copy(edit, kEditBytes, option.value);
  bool changed = false;
  switch (option.kind) {
    case kBoolean: {
      bool on = std::strcmp(option.value, "true") == 0;
      if (ImGui::Checkbox(option.label, &on)) {
        launcher_text::copy(edit, kEditBytes, on ? "true" : "false");
        changed = true;
      }
      break;
    }
    case kChoice: changed = draw_choice(option, fetch_choice, edit); break;
    case kText: changed = draw_mod_text_option(option, edit, kEditBytes); break;
    default: changed = draw_mod_integer_option(option, edit, kEditBytes); break;
  }
  if (ImGui::IsItemHovered() && option.description[0] != '\0') {
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(kTooltipWrap);
    ImGui::TextUnformatted(option.description);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }
  return changed;
}

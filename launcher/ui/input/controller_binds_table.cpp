// The generic binding card of the controller page (every profile but the PS1's): a grid of the
// profile's buttons with one or two binding buttons each, and the Auto Map All sequence, which
// this page drives one capture at a time while the frame loop completes each capture.
#include <algorithm>
#include <cstdio>
#include <imgui.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/platform/launcher_sdl_names.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/ui/input/controller_cards.h"
#include "launcher/ui/input/controller_views.h"

// Draws one player's bindings as a grid and runs the automatic mapping over the same cells. Each
// frame describe() works out the sizes and where the bindings are kept, binds_grid() fixes the
// columns, and binds_grid_button() turns a cell into a button, so drawing and mapping follow one
// order. Clicks and the mapping only begin captures; the next step waits until capture_active is
// false again. The two variables here are the state kept between frames: the player being mapped
// and the next cell, both -1 when idle.
int32_t s_automap_player = -1;
// Already one ahead while a cell is being captured: during cell 0 it is 1, which is also the step
// number shown to the user.
int32_t s_automap_i = -1;

namespace controller_cards {
namespace {

constexpr int kMaxColumns = 4;
constexpr int kMaxSlots = 2;
constexpr float kMinLabelW = 70, kLabelPad = 20, kNameGap = 6;
constexpr float kOneSlotButtonW = 160, kTwoSlotButtonW = 118, kSlotGap = 6, kColumnPad = 16;
constexpr size_t kHeadingBytes = 64, kLabelBytes = 48, kStatusBytes = 160;

// Worked out anew for each draw by describe() and not changed afterwards. player counts from 0.
struct Table {
  int player = 0;
  int slots = 1;
  bool settings_block = false;  // the host keeps the bindings in the settings block
  bool pad = false;             // the table edits controller bindings
  int count = 0;
  float label_w = 0, button_w = 0, column_w = 0;
};

Table describe(const LauncherModel* m, int player) {
  Table t;
  t.player = player;
  t.settings_block = m->binding_mode;
  // Bindings in the settings block have one slot. Otherwise the profile's number is held to 1 or
  // 2, so a profile with 0 still gets one button.
  t.slots = t.settings_block ? 1 : std::clamp(m->profile != nullptr ? m->profile->bind_slots : 1, 1, kMaxSlots);
  const bool input_heading = t.settings_block || (m->profile != nullptr && m->profile->has_pad_bindings != 0);
  t.pad = input_heading && m->settings.pad_source[player] == kSourceController;
  t.count = launcher_model_active_button_count(m, player);
  float widest = 0;
  // Measures the translated names, so the label column fits the language in use.
  for (int b = 0; b < t.count; ++b) widest = std::max(widest, ImGui::CalcTextSize(T(button_name(m, b))).x);
  t.label_w = std::max(kMinLabelW, widest + kLabelPad);
  t.button_w = t.slots == 1 ? kOneSlotButtonW : kTwoSlotButtonW;
  // A widest name of 40 gives the minimum label width of 70, so a column is 70 + 160 + 16 = 246
  // with one slot and 70 + 118 + 6 + 118 + 16 = 328 with two.
  t.column_w = t.slots == 1 ? t.label_w + kOneSlotButtonW + kColumnPad
                            : t.label_w + kTwoSlotButtonW + kSlotGap + kTwoSlotButtonW + kColumnPad;
  return t;
}

// Assist captures use the same index field, so they are ruled out; otherwise button 3 would light
// up for assist action 3. The slot is not compared here, so draw_slots does that itself when there
// are two.
bool capture_of(const LauncherModel* m, int button, bool pad) {
  return m->capture_active && m->capture_pad == pad && !m->assist_capture_active && m->capture_index == button;
}

const char* key_text(const LauncherModel* m, const Table& t, int button) {
  // Without the settings block the model's rows already hold text; with it there is only a
  // scancode to be named.
  if (!t.settings_block) return m->key_rows[t.player][button];
  const int32_t code = m->settings.key_codes[t.player][button];
  const char* name = code >= 1 ? vantro_sdl_scancode_name(code) : "";
  return name != nullptr && name[0] != '\0' ? name : T("(unbound)");
}

// The caller has pushed the button's ID, so the slot and "pad" IDs need to be unique only within
// one button.
void draw_slots(LauncherModel* m, const LauncherTheme& theme, const Table& t, int button) {
  const ImVec2 size(t.button_w, 0);
  if (t.slots == kMaxSlots) {
    for (int slot = 0; slot < kMaxSlots; ++slot) {
      if (slot == 1) ImGui::SameLine(0, kSlotGap);
      ImGui::PushID(slot);
      const bool listening = capture_of(m, button, false) && m->capture_slot == slot;
      const char* text = slot == 0 ? m->key_rows[t.player][button] : m->key_rows_alt[t.player][button];
      if (listening ? listening_button(T("[ press a key... ]"), size, theme) : ImGui::Button(text, size))
        launcher_model_begin_capture_slot(m, button, slot);
      ImGui::PopID();
    }
    return;
  }
  if (!t.pad) {
    const bool pressed = capture_of(m, button, false) ? listening_button(T("[ press a key... ]"), size, theme)
                                                      : ImGui::Button(key_text(m, t, button), size);
    if (pressed) launcher_model_begin_capture(m, button);
    return;
  }
  ImGui::PushID("pad");
  char label[kLabelBytes];
  if (t.settings_block) {
    settings_pad_label(m->settings.pad_codes[t.player][button], label, sizeof label);
  } else {
    const char* row = m->pad_rows[t.player][button];
    std::snprintf(label, sizeof label, "%s", row[0] != '\0' ? row : T("(unbound)"));
  }
  const bool pressed = capture_of(m, button, true) ? listening_button(T("[ press a button... ]"), size, theme)
                                                   : ImGui::Button(label, size);
  if (pressed) launcher_model_begin_pad_capture(m, button);
  ImGui::PopID();
}

// The two resets count players differently: the first takes 0 for the first player, the second
// takes 1.
void reset(LauncherModel* m, const Table& t) {
  if (t.settings_block)
    launcher_model_reset_player_bindings(m, t.player);
  else
    launcher_binds_reset_player(m, t.player + 1);
}

void stop_automap() { s_automap_i = s_automap_player = -1; }

// A button still held from the last capture could be taken as the answer to the next one, so the
// mapping waits for release. A keyboard table, or a player with no pad instance, has nothing to
// wait for.
bool pad_at_rest(const LauncherModel* m, const Table& t) {
  const int instance = m->pad_instance[t.player];
  return !t.pad || instance == 0 || launcher_input_gamepad_at_rest(instance) != 0;
}

void draw_automap(LauncherModel* m, const LauncherTheme& theme, const Table& t, const BindsGrid& grid) {
  // A run that belongs to another player counts as idle here: it neither advances nor shows its
  // status, and Auto Map All takes it over for this player.
  if (s_automap_i < 0 || s_automap_player != t.player) {
    if (ImGui::Button(T("Auto Map All"))) {
      // Only arms the run; the first capture begins on a later draw, once no capture is active and
      // the pad is at rest.
      s_automap_i = 0;
      s_automap_player = t.player;
    }
    ImGui::SameLine();
    if (ImGui::Button(T("Reset to Defaults"))) reset(m, t);
    if (m->capture_active) ImGui::TextColored(theme.warn, "%s", T("Listening... (Esc cancels, Backspace unbinds)"));
    return;
  }
  // Tested before the next step, so an Escape that ends a capture also ends the run instead of
  // starting the next cell.
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
    stop_automap();
  } else if (!m->capture_active && pad_at_rest(m, t)) {
    // With 12 cells the last capture starts at index 11 and leaves 12 behind; when that capture is
    // over, this test fails and the run stops.
    if (s_automap_i < grid.cells) {
      const int button = binds_grid_button(m, grid, s_automap_i++);
      if (t.pad)
        launcher_model_begin_pad_capture(m, button);
      else
        launcher_model_begin_capture(m, button);
    } else {
      stop_automap();
    }
  }
  if (ImGui::Button(T("Cancel Auto Map"))) stop_automap();
  ImGui::SameLine();
  if (ImGui::Button(T("Reset to Defaults"))) reset(m, t);
  // The run may have ended earlier in this same call, and the status would then print -1 as its
  // step.
  if (s_automap_i < 0) return;
  // Explains the pause between two captures while something on the pad is still held.
  if (t.pad && m->pad_instance[t.player] != 0 && !m->capture_active && !pad_at_rest(m, t)) {
    ImGui::TextColored(theme.warn, "%s", T("Auto Map - release the controller to continue"));
    return;
  }
  char status[kStatusBytes];
  automap_status_text(m, grid, t.pad, status, sizeof status);
  ImGui::TextColored(theme.accent, "%s", status);
}

}  // namespace

void draw_generic_binds(LauncherModel* m, const LauncherTheme& theme, int player) {
  begin_page_card("cfg_binds");
  launcher_binds_refresh(m);
  const Table t = describe(m, player);
  const bool input_heading = t.settings_block || (m->profile != nullptr && m->profile->has_pad_bindings != 0);
  char heading[kHeadingBytes];
  // The translated text is itself the format, so each translation has to keep exactly one %d.
  std::snprintf(heading, sizeof heading, T(input_heading ? "INPUT BINDINGS - PLAYER %d" : "KEYBOARD BINDINGS - PLAYER %d"),
                player + 1);
  ImGui::TextColored(theme.accent_text, "%s", heading);
  ImGui::Spacing();

  const BindsGrid grid = binds_grid(m, t.count, ImGui::GetContentRegionAvail().x, t.column_w);
  if (ImGui::BeginTable("binds", grid.columns, ImGuiTableFlags_SizingFixedFit)) {
    for (int c = 0; c < grid.columns; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, t.column_w);
    for (int cell = 0; cell < grid.cells; ++cell) {
      ImGui::TableNextColumn();
      const int button = binds_grid_button(m, grid, cell);
      ImGui::PushID(button);
      const char* name = T(button_name(m, button));
      ImGui::AlignTextToFramePadding();
      ImGui::TextColored(theme.text_dim, "%s", name);
      // The gap fills the rest of the label column so the buttons line up: a label width of 90 and
      // a name of 50 leave 40. It does not go below 6.
      ImGui::SameLine(0, std::max(kNameGap, t.label_w - ImGui::CalcTextSize(name).x));
      draw_slots(m, theme, t, button);
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::Spacing();
  draw_automap(m, theme, t, grid);
  if (m->capture_active && m->capture_notice[0] != '\0') ImGui::TextColored(theme.warn, "%s", m->capture_notice);
  end_page_card();
}

}  // namespace controller_cards

// With columns of 246, a width of 800 gives 3, 200 gives 1 instead of 0, and 2000 gives 4 instead
// of 8. A width of 0 or less returns early, before the division.
int binds_grid_columns(float available_width, float column_width) {
  if (column_width <= 0) return 1;
  return std::clamp(static_cast<int>(available_width / column_width), 1, controller_cards::kMaxColumns);
}

// The profile's own order applies only when its columns times rows equal count exactly: 3 by 4
// suits 12 buttons, but with 10 the grid falls back to plain order. A fixed grid ignores the
// available width; a negative count gives no cells.
BindsGrid binds_grid(const LauncherModel* model, int count, float available_width, float column_width) {
  BindsGrid g;
  const LauncherSystemProfile* p = model != nullptr ? model->profile : nullptr;
  if (p != nullptr && p->pad_bind_order != nullptr && p->pad_bind_columns > 0 && p->pad_bind_rows > 0 &&
      p->pad_bind_columns * p->pad_bind_rows == count) {
    g.fixed = true;
    g.columns = p->pad_bind_columns;
    g.cells = count;
    return g;
  }
  g.columns = binds_grid_columns(available_width, column_width);
  g.cells = std::max(0, count);
  return g;
}

// The grid must come from binds_grid() with the same profile, and cell must be below grid.cells.
// With 2 columns and 3 rows, cells 0 to 5 read order entries 0, 3, 1, 4, 2, 5.
int binds_grid_button(const LauncherModel* model, const BindsGrid& grid, int cell) {
  if (!grid.fixed) return cell;
  const LauncherSystemProfile* p = model->profile;
  // The order array lists the buttons column by column; cells fill row by row.
  return p->pad_bind_order[(cell % grid.columns) * p->pad_bind_rows + cell / grid.columns];
}

// Reads the running step from s_automap_i, not from a parameter, so it makes sense only during a
// run. Translations must keep the two numbers and two strings in this order.
void automap_status_text(const LauncherModel* model, const BindsGrid& grid, bool pad_table, char* out, size_t size) {
  const int n = s_automap_i;
  const int step = n - 1;
  // The counter is one past the cell being captured, so 3 of 12 names the button in cell 2. Before
  // the first capture, or past the end, button 0 is used so the order array is not read out of
  // range.
  const int button = step >= 0 && step < grid.cells ? binds_grid_button(model, grid, step) : 0;
  std::snprintf(out, size, controller_cards::T("Auto Map %d/%d - press %s%s"), n, grid.cells,
                controller_cards::button_name(model, button), pad_table ? controller_cards::T(" on the controller") : "");
}

// Controller paks: the kind combo (none or Transfer Pak), the Transfer Pak body with its Game
// Boy cartridge and battery save, the controller page's "CONTROLLER PAK" card and the dashboard's
// "tpak" panel with one card per port whose pak is on. Ports come from launcher_model_pak_ports;
// this program's profile has none.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_device_options.h"
#include "launcher/ui/input/controller_cards.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_textures.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/picks/launcher_pick.h"

namespace {

using namespace controller_cards;

// Bounds the ports array in panel_tpak_draw; further ports with a pak get no card.
constexpr int kMaxPorts = 4;
constexpr float kMinCardW = 300;
constexpr float kPakW = 88, kPakH = 112, kCartSize = 28, kBodyGap = 12;
constexpr float kMaxBodyW = 420, kMinButtonW = 80, kButtonInset = 100;
// Vertical offsets from the top of the pak body. They are chained by hand: insert ends at 48 + 28
// = 76 before remove at 80, which ends at 106, and both that and the 112 high picture end above
// the save row at 122.
constexpr float kLine2Gap = 4, kInsertY = 48, kInsertH = 28, kRemoveY = 80, kRemoveH = 26, kSaveY = 122;
constexpr float kSaveButtonH = 26, kCardGap = 8;
constexpr size_t kLineBytes = 128, kSaveLineBytes = 160, kTitleBytes = 64;
constexpr int kBytesPerKiB = 1024;

// One choice of the kind combo. A null body means there is nothing to draw for it, which also
// keeps the port out of the dashboard panel.
struct PakKind {
  const char* label;
  void (*body)(LauncherModel*, const LauncherTheme&, int);
};
// The order is tied to kind_of, which returns 0 or 1 as an index into this table.
const PakKind kPakKinds[] = {{"None", nullptr}, {"Transfer Pak", pak_body_transfer}};

int kind_of(const LauncherModel* m, int port) { return launcher_model_tpak_enabled(m, port) != 0 ? 1 : 0; }

// Accepts both separators, so "saves/red.srm" gives "red.srm". The result points into the given
// path and lives as long as it does; a path that ends in a separator gives an empty name.
const char* file_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// The texture fitted into a box at the cursor, or the empty box.
void fitted(const LauncherTexture& tex, float box_w, float box_h) {
  // The dummy keeps the layout steady while there is no texture, and the size tests prevent a
  // division by zero below.
  if (tex.id == 0 || tex.width <= 0 || tex.height <= 0) {
    ImGui::Dummy(ImVec2(box_w, box_h));
    return;
  }
  // The smaller ratio keeps the proportions: 200 x 100 in a box of 88 x 112 scales by 0.44 to 88 x
  // 44. The item can thus be smaller than its box, which is why pak_body_transfer sets the
  // position of what follows explicitly.
  const float scale = std::min(box_w / tex.width, box_h / tex.height);
  ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex.id)), ImVec2(tex.width * scale, tex.height * scale));
}

void elided(const char* text, float width, const ImVec4& colour, size_t bytes) {
  char buf[kSaveLineBytes];
  // The minimum caps the requested limit at the local buffer, so a caller asking for more cannot
  // overrun it.
  elide_left(text, width, buf, std::min(bytes, sizeof buf));
  ImGui::TextColored(colour, "%s", buf);
}

void draw_battery_save(LauncherModel* m, const LauncherTheme& theme, int port, float d) {
  ImGui::TextColored(theme.text_dim, "%s", T("Battery save"));
  const char* save = m->settings.tpak_save_path[port];
  elided(save[0] != '\0' ? file_name(save) : T("Default (runtime chooses)"), d, theme.text, kSaveLineBytes);
  const float s = theme.space_s;
  // Two buttons and the gap fill the width exactly: 420 with a gap of 8 gives 206 each.
  const ImVec2 size((d - s) / 2, kSaveButtonH);
  if (ImGui::Button(T("Browse save..."), size)) {
    ui_pick_file(m, T("Select battery save"), {"*.srm"}, T("Game Boy battery save (.srm)"),
                 [m, port](const char* path) {
                   if (path != nullptr) launcher_model_set_tpak_save(m, port, path);
                 });
  }
  ImGui::SameLine(0, s);
  if (ImGui::Button(T("Use default"), size)) launcher_model_set_tpak_save(m, port, "");
}

}  // namespace

// The ID pushed here does not contain the port, so callers drawing several pickers have to push
// one; draw_pak_card pushes the player.
void pak_kind_picker(LauncherModel* m, int port, float width) {
  ImGui::PushID("pak");
  const int current = kind_of(m, port);
  ImGui::SetNextItemWidth(width);
  if (ImGui::BeginCombo("##pakkind", T(kPakKinds[current].label))) {
    for (int k = 0; k < static_cast<int>(std::size(kPakKinds)); ++k) {
      // A toggle is enough because there are only two kinds, so a different pick means the
      // opposite state; a third kind would need a real setter. Picking the current kind again must
      // do nothing, or it would switch the pak off.
      if (ImGui::Selectable(T(kPakKinds[k].label), k == current) && k != current) launcher_model_toggle_tpak(m, port);
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

// Lays its parts out by absolute positions from the cursor at entry, because text and buttons
// stand beside the picture instead of below it.
void pak_body_transfer(LauncherModel* m, const LauncherTheme& theme, int port) {
  const ImVec2 origin = ImGui::GetCursorPos();
  fitted(g_tpak, kPakW, kPakH);
  const float x1 = origin.x + kPakW + kBodyGap;
  const char* rom = m->settings.tpak_rom_path[port];
  const bool has_rom = rom[0] != '\0';
  // True only for a chosen file that the inspection accepted; the title and save size are shown
  // only in that case.
  const bool ok = has_rom && m->tpak_ok[port];
  ImGui::SetCursorPos(ImVec2(x1, origin.y));
  // The host's inspection names no cartridge colour: an accepted cartridge shows the first one.
  fitted(g_cart[ok ? 1 : 0], kCartSize, kCartSize);

  // After the cartridge image the cursor is back at the start of the line, so this is the width of
  // the whole body, picture included. The inset of 100 then removes the picture's 88 and the gap
  // of 12: a width of 420 gives buttons of 320 and text of 320 - 28 - 4 = 288.
  const float d = std::min(ImGui::GetContentRegionAvail().x, kMaxBodyW);
  const float a = std::max(kMinButtonW, d - kButtonInset);
  const float b = a - kCartSize - 4;
  const VantroLauncherCTpakInfo& info = m->tpak_info[port];
  ImGui::SetCursorPos(ImVec2(x1 + kCartSize + 4, origin.y + 2));
  if (has_rom) {
    // One byte longer than the field and zeroed, so the copy is terminated even when the title
    // fills the field completely.
    char title[sizeof info.title + 1] = {};
    std::memcpy(title, info.title, sizeof info.title);
    // A rejected cartridge, or one with a blank title, is shown by its file name instead.
    elided(ok && title[0] != '\0' ? title : file_name(rom), b, theme.text, kLineBytes);
  } else {
    elided(T("Empty"), b, theme.text_dim, kLineBytes);
  }
  ImGui::SetCursorPos(ImVec2(x1 + kCartSize + 4, origin.y + 2 + ImGui::GetTextLineHeight() + kLine2Gap));
  // Whole KiB with a floor of 1: 8192 bytes read as 8, while 512 would divide to 0 and is shown as
  // 1. The translated text is used as the format here, so it has to keep its %d.
  char line2[kLineBytes];
  if (!has_rom)
    std::snprintf(line2, sizeof line2, "%s", T("No cartridge"));
  else if (ok && info.save_size > 0)
    std::snprintf(line2, sizeof line2, T("%d KiB save"), std::max(1, info.save_size / kBytesPerKiB));
  else
    std::snprintf(line2, sizeof line2, "%s", T("No save data"));
  elided(line2, b, theme.text_dim, kLineBytes);

  ImGui::SetCursorPos(ImVec2(x1, origin.y + kInsertY));
  if (ImGui::Button(T(has_rom ? "Change cartridge..." : "Insert cartridge..."), ImVec2(a, kInsertH))) {
    ui_pick_file(m, T("Select Game Boy cartridge"), {"*.gb", "*.gbc"}, T("Game Boy cartridge (.gb .gbc)"),
                 [m, port](const char* path) {
                   if (path != nullptr) launcher_model_set_tpak_rom(m, port, path);
                 });
  }
  // Without a cartridge there is nothing to remove and no save to pick. The cursor is left at the
  // height where a filled body would start its battery save.
  if (!has_rom) {
    ImGui::SetCursorPos(ImVec2(origin.x, origin.y + kSaveY));
    return;
  }
  ImGui::SetCursorPos(ImVec2(x1, origin.y + kRemoveY));
  if (ImGui::Button(T("Remove"), ImVec2(a, kRemoveH))) {
    launcher_model_clear_tpak(m, port);
    // The state is tested after clearing because a blind toggle would switch off a pak that the
    // clear left on.
    if (launcher_model_tpak_enabled(m, port) == 0) launcher_model_toggle_tpak(m, port);  // stays on, empty
  }
  ImGui::SetCursorPos(ImVec2(origin.x, origin.y + kSaveY));
  draw_battery_save(m, theme, port, d);
}

namespace controller_cards {

// The player index doubles as the port number.
void draw_pak_card(LauncherModel* m, const LauncherTheme& theme, int player) {
  begin_page_card("cfg_pak");
  eyebrow_tracked(T("CONTROLLER PAK"));
  ImGui::PushID(player);
  pak_kind_picker(m, player, ImGui::GetContentRegionAvail().x);
  // Looked up after the picker has run, so a kind changed in this frame shows its body at once.
  const PakKind& kind = kPakKinds[kind_of(m, player)];
  if (kind.body != nullptr) {
    ImGui::Dummy(ImVec2(0, kCardGap));
    kind.body(m, theme, player);
  }
  ImGui::PopID();
  end_page_card();
}

}  // namespace controller_cards

void panel_tpak_draw(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr) return;
  int ports[kMaxPorts];
  int kept = 0;
  const int count = launcher_model_pak_ports(m);
  for (int p = 0; p < count && kept < kMaxPorts; ++p)
    if (kPakKinds[kind_of(m, p)].body != nullptr) ports[kept++] = p;
  // Besides skipping an empty panel, this guarantees an upper bound of at least 1 for the clamp
  // below, which needs its limits in order.
  if (kept == 0) return;
  const float gap = theme->space_m;
  const float w = ImGui::GetContentRegionAvail().x;
  // Adding one gap to the width accounts for the last card having none after it. With a gap of 12
  // and a width of 700, 712 / 312 gives 2 columns of (700 - 12) / 2 = 344; a single card is
  // clamped to one column and takes the full width.
  const int e = std::clamp(static_cast<int>((gap + w) / (kMinCardW + gap)), 1, kept);
  float card_w = (w - (e - 1) * gap) / e;
  if (card_w < 1) card_w = w;
  for (int i = 0; i < kept; ++i) {
    const int port = ports[i];
    if (i > 0) {
      // Cards within a row are joined with the gap; the first of a later row is preceded by a
      // vertical gap instead.
      if (i % e != 0)
        ImGui::SameLine(0, gap);
      else
        ImGui::Dummy(ImVec2(0, gap));
    }
    char id[16];
    std::snprintf(id, sizeof id, "pk%d", port);
    // The transparent background is meant for the outer card only, which sets the column width. It
    // is popped before the inner card begins, so that one keeps its normal background.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    vui::begin_card(id, card_w, false);
    ImGui::PopStyleColor();
    std::snprintf(id, sizeof id, "pak%d", port);
    vui::begin_card(id, 0, true);
    ImGui::PushID(port);
    const PakKind& kind = kPakKinds[kind_of(m, port)];
    char title[kTitleBytes];
    std::snprintf(title, sizeof title, "%s %d - %s", T("PLAYER"), port + 1, T(kind.label));
    // Changes ASCII letters only. The bytes of a multi-byte UTF-8 letter lie outside a to z, so
    // translated titles stay intact.
    for (char* c = title; *c != '\0'; ++c)
      if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    eyebrow_tracked(title);
    // Needs no null test, because the loop that filled ports kept only those whose kind has a
    // body.
    kind.body(m, *theme, port);
    ImGui::PopID();
    vui::end_card();
    vui::end_card();
  }
}

/*
 * Turns a host's system id into the colours and metrics the views draw with. The first two or
 * three characters of the id choose a palette, the palette picks a row of a constant table, and
 * the row is widened into a full LauncherTheme together with the status colours and metrics that
 * all palettes share. Themes are returned by value, so building one leaves the active theme alone.
 * The active theme is a separate global pointer that starts null and must point at a theme before
 * the widgets draw, because they dereference it unchecked.
 */
#include "launcher/ui/launcher_theme.h"

#include <cctype>

// Owns nothing: the theme it points to has to outlive every frame drawn with it.
const LauncherTheme* g_th = nullptr;

namespace {

// Colours every palette shares.
const ImVec4 kGood{0.275f, 0.89f, 0.608f, 1.0f};
const ImVec4 kWarn{0.961f, 0.698f, 0.235f, 1.0f};
const ImVec4 kInfo{0.22f, 0.882f, 0.902f, 1.0f};
// The one shared colour that is not opaque: black at 0.18 leaves 82% of the brightness beneath it.
const ImVec4 kShadow{0.0f, 0.0f, 0.0f, 0.18f};

struct Rgb {
  float r, g, b;
};

// One palette's own colours (alpha 1), in the record's field order.
struct PaletteRow {
  // The rows are filled by position and these thirteen members share one type, so swapping two
  // names would still compile and would exchange those colours in all palettes.
  Rgb bg, bg_low, panel, panel_alt, control, control_hover, border, accent, accent_deep, on_accent,
      accent_text, text, text_dim;
  // Copied unchanged into the theme; 1 in the default, genesis and nes rows, 0 in the others.
  int32_t scanlines;
};

// clang-format off
constexpr PaletteRow kPalettes[] = {
  // default
  {{0.039f, 0.051f, 0.086f}, {0.071f, 0.09f, 0.145f}, {0.078f, 0.102f, 0.157f}, {0.125f, 0.165f, 0.243f},
   {0.106f, 0.137f, 0.208f}, {0.145f, 0.188f, 0.278f}, {0.169f, 0.208f, 0.314f}, {0.604f, 0.361f, 1.0f},
   {0.431f, 0.247f, 0.812f}, {1.0f, 1.0f, 1.0f}, {0.604f, 0.361f, 1.0f}, {0.925f, 0.933f, 0.965f},
   {0.529f, 0.565f, 0.659f}, 1},
  // psx
  {{0.039f, 0.047f, 0.078f}, {0.063f, 0.078f, 0.122f}, {0.071f, 0.094f, 0.149f}, {0.11f, 0.153f, 0.251f},
   {0.086f, 0.114f, 0.18f}, {0.129f, 0.176f, 0.271f}, {0.157f, 0.196f, 0.282f}, {0.18f, 0.49f, 1.0f},
   {0.102f, 0.353f, 0.839f}, {1.0f, 1.0f, 1.0f}, {0.18f, 0.49f, 1.0f}, {0.91f, 0.925f, 0.961f},
   {0.494f, 0.541f, 0.639f}, 0},
  // gba
  {{0.047f, 0.043f, 0.09f}, {0.082f, 0.075f, 0.145f}, {0.094f, 0.086f, 0.165f}, {0.145f, 0.133f, 0.247f},
   {0.118f, 0.11f, 0.2f}, {0.161f, 0.149f, 0.271f}, {0.204f, 0.188f, 0.325f}, {0.463f, 0.427f, 0.945f},
   {0.325f, 0.29f, 0.741f}, {1.0f, 1.0f, 1.0f}, {0.463f, 0.427f, 0.945f}, {0.922f, 0.918f, 0.957f},
   {0.525f, 0.51f, 0.647f}, 0},
  // gbc
  {{0.055f, 0.039f, 0.063f}, {0.09f, 0.063f, 0.102f}, {0.102f, 0.071f, 0.114f}, {0.157f, 0.106f, 0.176f},
   {0.129f, 0.09f, 0.145f}, {0.18f, 0.125f, 0.204f}, {0.235f, 0.161f, 0.263f}, {0.859f, 0.239f, 0.616f},
   {0.643f, 0.157f, 0.451f}, {1.0f, 1.0f, 1.0f}, {0.604f, 0.361f, 1.0f}, {0.937f, 0.918f, 0.945f},
   {0.596f, 0.541f, 0.62f}, 0},
  // gb
  {{0.043f, 0.055f, 0.031f}, {0.071f, 0.09f, 0.051f}, {0.082f, 0.102f, 0.059f}, {0.122f, 0.153f, 0.086f},
   {0.098f, 0.125f, 0.071f}, {0.141f, 0.176f, 0.098f}, {0.18f, 0.22f, 0.125f}, {0.545f, 0.675f, 0.059f},
   {0.376f, 0.51f, 0.098f}, {0.043f, 0.055f, 0.031f}, {0.604f, 0.361f, 1.0f}, {0.914f, 0.929f, 0.878f},
   {0.545f, 0.573f, 0.475f}, 0},
  // genesis
  {{0.035f, 0.047f, 0.075f}, {0.059f, 0.082f, 0.129f}, {0.067f, 0.094f, 0.149f}, {0.106f, 0.153f, 0.235f},
   {0.082f, 0.114f, 0.176f}, {0.122f, 0.173f, 0.263f}, {0.149f, 0.204f, 0.298f}, {0.09f, 0.635f, 0.902f},
   {0.055f, 0.451f, 0.702f}, {1.0f, 1.0f, 1.0f}, {0.09f, 0.635f, 0.902f}, {0.914f, 0.929f, 0.961f},
   {0.498f, 0.545f, 0.643f}, 1},
  // nds
  {{0.035f, 0.043f, 0.055f}, {0.059f, 0.071f, 0.086f}, {0.075f, 0.086f, 0.102f}, {0.114f, 0.133f, 0.157f},
   {0.094f, 0.11f, 0.129f}, {0.133f, 0.165f, 0.192f}, {0.204f, 0.235f, 0.267f}, {0.078f, 0.788f, 0.886f},
   {0.047f, 0.553f, 0.667f}, {0.02f, 0.043f, 0.055f}, {0.329f, 0.573f, 0.929f}, {0.925f, 0.941f, 0.957f},
   {0.557f, 0.596f, 0.639f}, 0},
  // n64
  {{0.075f, 0.078f, 0.086f}, {0.106f, 0.11f, 0.122f}, {0.098f, 0.102f, 0.114f}, {0.145f, 0.153f, 0.169f},
   {0.125f, 0.129f, 0.145f}, {0.176f, 0.184f, 0.204f}, {0.204f, 0.212f, 0.235f}, {0.878f, 0.227f, 0.184f},
   {0.686f, 0.145f, 0.114f}, {1.0f, 1.0f, 1.0f}, {0.204f, 0.451f, 0.878f}, {0.929f, 0.933f, 0.945f},
   {0.541f, 0.557f, 0.596f}, 0},
  // nes
  {{0.051f, 0.055f, 0.063f}, {0.086f, 0.094f, 0.106f}, {0.098f, 0.106f, 0.118f}, {0.149f, 0.161f, 0.18f},
   {0.125f, 0.137f, 0.153f}, {0.173f, 0.188f, 0.212f}, {0.2f, 0.216f, 0.239f}, {0.898f, 0.196f, 0.153f},
   {0.659f, 0.118f, 0.09f}, {1.0f, 1.0f, 1.0f}, {0.898f, 0.196f, 0.153f}, {0.925f, 0.925f, 0.933f},
   {0.541f, 0.557f, 0.588f}, 1},
};
// clang-format on

ImVec4 opaque(Rgb c) { return ImVec4(c.r, c.g, c.b, 1.0f); }

// The cast to unsigned char has to come first: std::tolower is undefined for negative values other
// than EOF, which bytes above 0x7F become where char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

// Matches a lowercased prefix and ignores what follows, so "PSX" and "ps1" both give kPsx. An
// empty or unknown id falls through to kDefault.
LauncherPalette launcher_theme_palette(const char* id) {
  if (id == nullptr) return LauncherPalette::kDefault;
  // Only the characters a row names are looked at; reading stops at the terminator.
  const char a = lower(id[0]);
  const char b = a != '\0' ? lower(id[1]) : '\0';
  const char c = b != '\0' ? lower(id[2]) : '\0';
  if (a == 'p' && b == 's') return LauncherPalette::kPsx;
  // The third character decides within this family: "gba" gives kGba, "gbc" gives kGbc, and
  // anything else, a bare "gb" included, gives kGb.
  if (a == 'g' && b == 'b') {
    if (c == 'a') return LauncherPalette::kGba;
    if (c == 'c') return LauncherPalette::kGbc;
    return LauncherPalette::kGb;
  }
  if (a == 'g' && b == 'e') return LauncherPalette::kGenesis;
  // The ids starting with 'n' need all three characters to match, so "ne" alone ends at the
  // default.
  if (a == 'n' && b == 'd' && c == 's') return LauncherPalette::kNds;
  if (a == 'n' && b == '6' && c == '4') return LauncherPalette::kN64;
  if (a == 'n' && b == 'e' && c == 's') return LauncherPalette::kNes;
  return LauncherPalette::kDefault;
}

LauncherTheme launcher_theme_for_palette(LauncherPalette palette) {
  // The enum value is the row index, so the table needs one row per enumerator in the enum's
  // order; kGba is 2 and reads the third row. A new palette has to be added at the same place in
  // both.
  const PaletteRow& p = kPalettes[static_cast<int>(palette)];
  LauncherTheme t{};
  t.bg = opaque(p.bg);
  t.bg_low = opaque(p.bg_low);
  t.panel = opaque(p.panel);
  t.panel_alt = opaque(p.panel_alt);
  t.control = opaque(p.control);
  t.control_hover = opaque(p.control_hover);
  t.border = opaque(p.border);
  t.accent = opaque(p.accent);
  t.accent_deep = opaque(p.accent_deep);
  t.on_accent = opaque(p.on_accent);
  t.accent_text = opaque(p.accent_text);
  t.text = opaque(p.text);
  t.text_dim = opaque(p.text_dim);
  t.good = kGood;
  t.warn = kWarn;
  t.info = kInfo;
  t.shadow = kShadow;
  // Metrics are the same for every palette.
  t.space_xs = 4;
  t.space_s = 8;
  t.space_m = 16;
  t.space_l = 24;
  t.radius_s = 6;
  t.radius_l = 14;
  t.text_hero = 44;
  t.text_body = 18;
  t.text_title = 34;
  t.text_small = 13;
  t.text_tracking = 2.5f;
  t.scanlines = p.scanlines;
  return t;
}

// A null or unknown id still yields a complete theme, the default one.
LauncherTheme launcher_theme_build(const char* system_id) {
  return launcher_theme_for_palette(launcher_theme_palette(system_id));
}

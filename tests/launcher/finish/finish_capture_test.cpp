// Keys through the frame loop's capture routing (synthetic SDL events, no window) and back
// through the game's own reader of the same files: a key is either stored so that the game reads
// the same key, or refused at capture with a notice. And the built-in font's "…".
#include <SDL.h>
#include <imgui.h>

#include <string>

#include "host/input/input_config.h"
#include "launcher/core/launcher_capture.h"
#include "launcher/key_routing_fixture.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_theme.h"
#include "launcher/window/launcher_backend_internal.h"

namespace {

constexpr int kGbaButtonA = 4;         // the launcher's Game Boy Advance order: Up Down Left Right A ...
constexpr int kGameBitA = 0;           // the game's KEYINPUT bit of A
constexpr int kLauncherFullscreen = 0; // the launcher's hotkey index of Fullscreen

class KeyRoundTrip : public launcher_test::KeyRoutingTest {
 protected:
  // What the game reads from the same folder when it starts.
  gbavantro::InputBindings game_bindings() {
    gbavantro::InputBindings b = gbavantro::default_bindings();
    gbavantro::load_input_config(cwd().c_str(), true, 4, b);
    return b;
  }
};

struct KeyCase {
  SDL_Keycode sym;
  SDL_Scancode scancode;
  bool stored;
};

TEST_F(KeyRoundTrip, ButtonKeysAreStoredAsTheGameReadsThemOrRefusedAtCapture) {
  const KeyCase cases[] = {
      {SDLK_q, SDL_SCANCODE_Q, true},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, true},
      {SDLK_KP_HASH, SDL_SCANCODE_KP_HASH, false},  // "Keypad #"
      {SDLK_HASH, SDL_SCANCODE_NONUSHASH, false},   // "#"
  };
  for (const KeyCase& c : cases) {
    const std::string name = SDL_GetScancodeName(c.scancode);
    const std::int32_t before = game_bindings().keys[kGameBitA];
    launcher_model_begin_capture(m(), kGbaButtonA);
    key(c.sym, c.scancode);
    EXPECT_EQ(m()->capture_active, !c.stored) << name;
    const std::int32_t read_back = game_bindings().keys[kGameBitA];
    if (c.stored) {
      EXPECT_EQ(read_back, c.scancode) << name;
      EXPECT_EQ(std::string(m()->key_rows[0][kGbaButtonA]), name);
      continue;
    }
    EXPECT_EQ(read_back, before) << name << ": the file changed";
    EXPECT_NE(std::string(m()->capture_notice).find(name + " cannot be stored"), std::string::npos)
        << m()->capture_notice;
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(m()->capture_active);
    launcher_model_begin_capture(m(), kGbaButtonA);
    EXPECT_STREQ(m()->capture_notice, "") << "a new capture starts without the old notice";
    launcher_model_cancel_capture(m());
  }
}

TEST_F(KeyRoundTrip, HotkeysAreStoredAsTheGameReadsThemOrRefusedAtCapture) {
  const KeyCase cases[] = {
      {SDLK_F11, SDL_SCANCODE_F11, true},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, true},
      {SDLK_HASH, SDL_SCANCODE_NONUSHASH, false},
      {SDLK_KP_HASH, SDL_SCANCODE_KP_HASH, false},
  };
  for (const KeyCase& c : cases) {
    const std::string name = SDL_GetKeyName(c.sym);
    const gbavantro::Hotkey before = game_bindings().hotkeys[gbavantro::kHotkeyFullscreen];
    launcher_model_begin_hk_capture(m(), kLauncherFullscreen);
    key(c.sym, c.scancode);
    EXPECT_EQ(m()->hk_capture_active, !c.stored) << name;
    const gbavantro::Hotkey read_back = game_bindings().hotkeys[gbavantro::kHotkeyFullscreen];
    if (c.stored) {
      EXPECT_EQ(read_back.keycode, c.sym) << name;
      // The launcher reads its own row back the same after a restart.
      launcher_binds_load(m(), "config.ini", "keybinds.ini");
      EXPECT_EQ(std::string(m()->hotkey_rows[kLauncherFullscreen]), name);
      continue;
    }
    EXPECT_EQ(read_back, before) << name << ": the file changed";
    EXPECT_NE(std::string(m()->capture_notice).find(name + " cannot be stored"), std::string::npos)
        << m()->capture_notice;
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  }
}

// A modifier is bound as the hand that pressed it, named as SDL names it and read back by the
// game as that key: pressed alone (a keyboard), or after the other hand's one (XTEST reaches a
// right modifier's symbol by pressing the left one first).
TEST_F(KeyRoundTrip, ModifiersAreStoredAsTheHandThatPressedThem) {
  const struct {
    SDL_Scancode left, right;
    const char* left_name;
    const char* right_name;
  } modifiers[] = {
      {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, "Left Shift", "Right Shift"},
      {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, "Left Ctrl", "Right Ctrl"},
      {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT, "Left Alt", "Right Alt"},
      {SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI, "Left GUI", "Right GUI"},
  };
  // Modifier keys keep their scancode as their key code whatever the layout.
  const auto press = [&](SDL_Scancode c) { key(SDL_SCANCODE_TO_KEYCODE(c), c); };
  const auto release = [&](SDL_Scancode c) { key_up(SDL_SCANCODE_TO_KEYCODE(c), c); };
  vui::create_context();  // keys let go after a capture ends reach Dear ImGui
  for (const auto& mod : modifiers) {
    for (const bool right : {false, true}) {
      const SDL_Scancode pressed = right ? mod.right : mod.left;
      const SDL_Scancode other = right ? mod.left : mod.right;
      const std::string name = right ? mod.right_name : mod.left_name;
      for (const bool other_first : {false, true}) {
        launcher_model_begin_capture(m(), kGbaButtonA);
        if (other_first) press(other);
        press(pressed);
        EXPECT_TRUE(m()->capture_active) << name << ": a modifier is taken when it is let go";
        release(pressed);
        if (other_first) release(other);
        EXPECT_FALSE(m()->capture_active) << name;
        EXPECT_EQ(game_bindings().keys[kGameBitA], pressed) << name << (other_first ? " after the other" : " alone");
        EXPECT_EQ(std::string(m()->key_rows[0][kGbaButtonA]), name);
        EXPECT_NE(launcher_test::slurp(cwd() / "keybinds.ini").find("a       = " + name + "\n"), std::string::npos);
      }
    }
  }
  // A key pressed while a modifier is held is the one meant; the modifier's release after it
  // binds nothing more.
  launcher_model_begin_capture(m(), kGbaButtonA);
  press(SDL_SCANCODE_RSHIFT);
  key(SDLK_k, SDL_SCANCODE_K);
  EXPECT_FALSE(m()->capture_active);
  release(SDL_SCANCODE_RSHIFT);
  EXPECT_EQ(game_bindings().keys[kGameBitA], SDL_SCANCODE_K);
  // Escape while a modifier is held back binds nothing, and the next capture starts afresh.
  launcher_model_begin_capture(m(), kGbaButtonA);
  press(SDL_SCANCODE_RCTRL);
  key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  release(SDL_SCANCODE_RCTRL);
  launcher_model_begin_capture(m(), kGbaButtonA);
  release(SDL_SCANCODE_LCTRL);
  EXPECT_TRUE(m()->capture_active);
  EXPECT_EQ(game_bindings().keys[kGameBitA], SDL_SCANCODE_K);
  launcher_model_cancel_capture(m());
  ImGui::DestroyContext();
}

// Stores that read a '#' back take such keys as they are.
TEST_F(KeyRoundTrip, OtherStoresKeepKeysWithAHash) {
  m()->profile = &kSystemProfilePsx;
  EXPECT_EQ(launcher_binds_unstorable_key(m(), SDL_SCANCODE_KP_HASH), nullptr);
  m()->profile = &kSystemProfileGba;
  EXPECT_STREQ(launcher_binds_unstorable_key(m(), SDL_SCANCODE_KP_HASH), "Keypad #");
  EXPECT_EQ(launcher_binds_unstorable_key(m(), SDL_SCANCODE_KP_PLUS), nullptr);
}

// Without the Latin font the built-in one stands in; it has no "…" of its own, so the atlas
// draws one: a cut text ends in three dots, never in the fallback "?".
TEST(BuiltinFont, HasAnEllipsisGlyphWithInk) {
  vui::create_context();
  const LauncherTheme theme = launcher_theme_build("gba");
  g_th = &theme;
  vui_backend::apply_scale(theme, vui_backend::FontFiles{}, 1.0f);  // no font was usable
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  const ImFontGlyph* glyph = font->FindGlyphNoFallback(0x2026);
  ASSERT_NE(glyph, nullptr);
  EXPECT_GT(glyph->AdvanceX, 0.0f);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  int inked = 0;
  for (int y = static_cast<int>(glyph->V0 * h); y < static_cast<int>(glyph->V1 * h); ++y)
    for (int x = static_cast<int>(glyph->U0 * w); x < static_cast<int>(glyph->U1 * w); ++x)
      inked += pixels[(static_cast<size_t>(y) * w + x) * 4 + 3] != 0 ? 1 : 0;
  EXPECT_GT(inked, 0);
  g_th = nullptr;
  ImGui::DestroyContext();
}

}  // namespace

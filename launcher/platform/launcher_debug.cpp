// The script player: LNG_SCRIPT's commands, one per frame, drive and photograph the launcher
// without a person. Commands act through the events they push, handled next frame like input.
#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/core/launcher_capture.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/core/launcher_settings_ops.h"
#include "platform/env_switch.h"

namespace {

// Splits a semicolon-separated script into commands once, then runs at most one of them per
// launcher_debug_step call. A step first counts down any wait, then takes the next command, and
// asks to quit through the model's result when none is left. Commands either change the model or
// window directly or push SDL events for the usual input handling. The command list points into
// g_script, so that buffer must not change while a script runs. Until launcher_debug_init has
// found commands, steps do nothing.
constexpr std::size_t kScriptChars = 2047;
constexpr int kMaxCommands = 64;
constexpr std::size_t kTextChars = 255;
constexpr std::size_t kEventTextBytes = 31;  // SDL's text-input event holds 32 bytes
constexpr int kLastPage = 7;
constexpr int kQuitResult = 2;

char g_script[kScriptChars + 1];
const char* g_cmds[kMaxCommands];
int g_cmd_count = 0;
int g_cmd_index = 0;
int g_wait_frames = 0;
bool g_active = false;
char s_text[kTextChars + 1];

struct ViewName {
  const char* name;
  int view;
};
constexpr ViewName kViews[] = {{"dashboard", 0}, {"settings", 1},     {"controller", 2}, {"assist_tools", 5},
                               {"credits", 6},   {"netplay_mode", 8}, {"netplay", 3},    {"lobby", 7}};

// arg is set only on a match and points into cmd, so it lives as long as the script buffer:
// "view:lobby" with "view:" gives "lobby".
bool starts(const char* cmd, const char* prefix, const char** arg) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(cmd, prefix, n) != 0) return false;
  *arg = cmd + n;
  return true;
}

// The longest prefix of at most limit bytes that does not split a UTF-8 character.
std::size_t utf8_cut(const char* text, std::size_t limit) {
  std::size_t n = std::strlen(text);
  if (n <= limit) return n;
  // text[n] is the first byte to be dropped. While it is a continuation byte the cut would split a
  // character, so it moves back: with 30 ASCII bytes, a two-byte character and limit 31, the
  // result is 30.
  n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

void set_view(LauncherModel* m, const char* name) {
  for (const ViewName& v : kViews) {
    if (std::strcmp(name, v.name) != 0) continue;
    // Cleared before the switch, so launcher_model_set_view already sees the flag as false.
    if (v.view == 3) m->online_page_open = false;
    launcher_model_set_view(m, v.view);
    return;
  }
}

void click(LauncherPlatform* p, const char* arg) {
  float fx = 0, fy = 0;
  // Both numbers are required, and fractions are cut toward zero: "12.9,40" clicks at 12,40.
  if (std::sscanf(arg, "%f,%f", &fx, &fy) != 2 || p->window == nullptr) return;
  const int x = static_cast<int>(fx), y = static_cast<int>(fy);
  const Uint32 window = SDL_GetWindowID(p->window);
  // Moves the real pointer as well, since pushed events alone do not change the position SDL
  // reports for the mouse.
  SDL_WarpMouseInWindow(p->window, x, y);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    // SDL_Event is a union, so without this reset the motion fields would show through as button
    // fields.
    e = SDL_Event{};
    e.type = type;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

void key(LauncherPlatform* p, const char* name) {
  const SDL_Keycode code = std::strcmp(name, "escape") == 0 ? SDLK_ESCAPE : SDL_GetKeyFromName(name);
  if (code == SDLK_UNKNOWN) {
    std::fprintf(stderr, "[dbg] unknown key: %s\n", name);
    return;
  }
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = p->window != nullptr ? SDL_GetWindowID(p->window) : 0;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = code;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
  SDL_PushEvent(&e);
  // SDL_PushEvent copies the event, so the same one can be turned into the release.
  e.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  SDL_PushEvent(&e);
}

void text(LauncherPlatform* p, const char* arg) {
  std::snprintf(s_text, sizeof s_text, "%s", arg);
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = p->window != nullptr ? SDL_GetWindowID(p->window) : 0;
  // At most 31 bytes go into a zeroed 32-byte field, which keeps the text terminated. Longer text
  // is cut, not spread over several events.
  std::memcpy(e.text.text, s_text, utf8_cut(s_text, kEventTextBytes));
  SDL_PushEvent(&e);
}

// Decimal as atoi reads it: leading blanks, a sign, digits up to the first other character;
// values past int saturate instead of wrapping.
int number(const char* arg) {
  const long v = std::strtol(arg, nullptr, 10);
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

void run_command(LauncherPlatform* p, LauncherModel* m, const char* cmd) {
  const char* arg = nullptr;
  if (starts(cmd, "view:", &arg)) {
    set_view(m, arg);
  } else if (starts(cmd, "player:", &arg)) {
    const int n = number(arg);
    // Clamped to the pages 0 to 7: "player:9" gives 7, and text without a number gives 0.
    m->config_page = n < 0 ? 0 : (n > kLastPage ? kLastPage : n);
  } else if (starts(cmd, "capbtn:", &arg)) {
    launcher_model_begin_capture(m, number(arg));
  } else if (starts(cmd, "caphk:", &arg)) {
    launcher_model_begin_hk_capture(m, number(arg));
  } else if (starts(cmd, "size:", &arg)) {
    int w = 0, h = 0;
    if (std::sscanf(arg, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && p->window != nullptr) {
      SDL_SetWindowSize(p->window, w, h);
      launcher_platform_refresh_metrics(p);
    }
  } else if (starts(cmd, "click:", &arg)) {
    click(p, arg);
  } else if (starts(cmd, "key:", &arg)) {
    key(p, arg);
  } else if (starts(cmd, "text:", &arg)) {
    text(p, arg);
  } else if (starts(cmd, "wait:", &arg)) {
    // After "wait:3" the next three steps only count down and the fourth runs the following
    // command. Zero or a negative number does not delay anything.
    g_wait_frames = number(arg);
  } else if (starts(cmd, "shot:", &arg)) {
    // Captures what the framebuffer holds at the moment of this step, so the caller's place for
    // the step in its frame decides what is seen.
    if (p->drawable_width > 0 && p->drawable_height > 0) launcher_capture_png(arg, p->drawable_width, p->drawable_height);
  } else if (std::strcmp(cmd, "quit") == 0) {
    m->result = kQuitResult;
  } else {
    std::fprintf(stderr, "[dbg] unknown command: %s\n", cmd);
  }
}

}  // namespace

extern "C" {

void launcher_debug_init(void) {
  const std::optional<std::string> script = gbavantro::env::value("LNG_SCRIPT");  // plain value
  if (!script || script->empty()) return;
  // A script over 2047 bytes is cut, which can leave its last command incomplete.
  std::snprintf(g_script, sizeof g_script, "%s", script->c_str());
  g_cmd_count = g_cmd_index = g_wait_frames = 0;
  char* save = nullptr;
  // strtok_r overwrites each semicolon with a NUL and skips empty pieces, so "view:lobby;
  // wait:5;;quit" gives three commands. Leading spaces go but trailing ones stay part of the
  // argument, and no argument can contain a semicolon. Commands past the 64th are dropped.
  for (char* piece = strtok_r(g_script, ";", &save); piece != nullptr && g_cmd_count < kMaxCommands;
       piece = strtok_r(nullptr, ";", &save)) {
    while (*piece == ' ') ++piece;
    if (*piece != '\0') g_cmds[g_cmd_count++] = piece;
  }
  g_active = g_cmd_count > 0;
  std::fprintf(stderr, "[dbg] script: %d commands\n", g_cmd_count);
}

int launcher_debug_active(void) { return g_active ? 1 : 0; }

void launcher_debug_step(LauncherPlatform* p, LauncherModel* m) {
  // A result that is already set, by the script or by the launcher, stops the script.
  if (!g_active || p == nullptr || m == nullptr || m->result != 0) return;
  if (g_wait_frames > 0) {
    --g_wait_frames;
    return;
  }
  // Reached one step after the last command, so events pushed by that command have a frame to be
  // handled before the quit.
  if (g_cmd_index >= g_cmd_count) {
    m->result = kQuitResult;
    return;
  }
  run_command(p, m, g_cmds[g_cmd_index++]);
}

}  // extern "C"

// Every file or folder the launcher asks the player for goes through one request record and one
// dispatch: the desktop's own dialog first, the built-in browser when the desktop has none.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/core/launcher_model_record.h"

struct LauncherTheme;

// Called once with the chosen path, or with null when the pick is cancelled or refused. The path
// is valid only during the call: a completion that keeps it copies it.
using PickDone = std::function<void(const char* path)>;

enum PickKind : int32_t { kPickOpenFile = 0, kPickSaveFile = 1, kPickFolder = 2 };

// Moved, never copied: the completion belongs to exactly one pick.
struct PickRequest {
  int32_t kind = kPickOpenFile;
  std::string title;                  // empty: the picker's default title
  std::vector<std::string> patterns;  // "*.gba" ...; empty: any file
  std::string filter_label;           // description of the patterns; empty: none
  std::string start_path;             // where the built-in browser starts; empty: its defaults
  bool inline_mode = false;           // drawn inside the caller's window, not the router's modal
  // The completion checks lengths itself and says why a path is too long: a desktop pick longer
  // than g_pick_buf reaches it whole instead of as null.
  bool takes_long_paths = false;
  PickDone on_done;

  PickRequest() = default;
  PickRequest(PickRequest&&) = default;
  PickRequest& operator=(PickRequest&&) = default;
  PickRequest(const PickRequest&) = delete;
  PickRequest& operator=(const PickRequest&) = delete;
};

// Receives the desktop picker's path; completions see a pointer into it.
extern char g_pick_buf[512];
// Set once a desktop picker could not run; stays set for the rest of the run.
extern bool g_native_picker_failed;

void ui_pick(LauncherModel* model, PickRequest request);
void ui_pick_file(LauncherModel* model, const char* title, std::vector<std::string> patterns,
                  const char* filter_label, PickDone on_done);
void ui_pick_folder(LauncherModel* model, const char* title, PickDone on_done);

// The game-file and BIOS requests: the one place that decides their titles, patterns, start paths
// and what happens to the chosen path.
PickRequest rom_pick_request(LauncherModel* model, const char* title, const char* const* patterns, int count,
                             const char* filter_label, bool inline_mode);
void request_rom_picker(LauncherModel* model, const char* title, const char* const* patterns, int count,
                        const char* filter_label, bool inline_mode);
void request_bios_picker(LauncherModel* model, const char* title, bool inline_mode);

// The built-in browser: takes the request over; a request it still holds is dropped uncalled when
// another replaces it. The router draws its contents in "##builtin_picker_modal" (in_popup true),
// the setup wizard inline (in_popup false).
void open_builtin_picker(LauncherModel* model, PickRequest&& request);
bool builtin_picker_open();
bool builtin_picker_inline();
void draw_builtin_rom_picker_contents(const LauncherTheme& theme, bool in_popup);
// The router's host of the browser: the modal "##builtin_picker_modal" while a request that is
// not inline is open.
void draw_builtin_picker_modal(const LauncherTheme& theme);

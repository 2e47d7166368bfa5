// The frame loop: start-up (context, backends, textures, fonts), one drawn frame per turn, exit
// (everything freed) and the mapping of how the loop ended onto the result.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstring>
#include <optional>
#include <string>

#include "launcher/window/launcher_backend.h"
#include "launcher/window/launcher_backend_internal.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/core/launcher_boot_timing.h"
#include "launcher/core/launcher_model.h"
#include <GL/gl.h>
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/mods/mod_table.h"
#include "launcher/online/vantro_moderation.h"
#include "platform/env_switch.h"
#include "platform/stop_flag.h"

namespace {

using namespace vui_backend;

// Runs the launcher from context creation to the final result. Each turn waits briefly for events,
// polls the core and the pads, rebuilds the fonts if the scale changed, then builds, renders and
// presents one frame. The loop ends when the model's result leaves 0 or quit_requested is set;
// everything is then freed and map_result settles the value returned. The order within a turn
// matters: metrics are refreshed before the fonts and new_frame read them, and pads are polled
// before the bind and capture code uses g_pads.
constexpr int kWaitMs = 16;
constexpr Uint32 kWindowMinimized = 0x40;  // SDL_WINDOW_MINIMIZED
// Any value but 0 ends the loop; the wizard's Quit button writes 2 into the model directly.
constexpr int kResultRunning = 0, kResultPlay = 1, kResultClosed = 2, kResultRelaunch = 3;
// Video drivers whose global mouse position SDL reports.
constexpr const char* kWhitelist[] = {"windows", "cocoa", "x11", "DIVE", "VMAN"};

// Compares prefixes, so a driver such as "wayland" gives false, as does having no video driver at
// all.
bool sdl_has_global_mouse() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  for (const char* prefix : kWhitelist)
    if (std::strncmp(driver, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

void start_up(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme) {
  launcher_boot_timing_mark("vui:backend_run:begin");
  vui::create_context();
  s_pad_nav_armed = false;
  // LNG_NAV_ALWAYS: on when its first character is '1'.
  const std::optional<std::string> nav = gbavantro::env::value("LNG_NAV_ALWAYS");
  // "1" and "10" switch it on; "true", an empty value or an unset variable do not.
  vui::set_nav_cursor_always_visible(nav.has_value() && !nav->empty() && (*nav)[0] == '1');
  // Keeps the pointer, not a copy: the theme must live until shut_down clears it.
  g_th = theme;
  ImGui_ImplSDL2_InitForOpenGL(platform->window, platform->gl_context);
  ImGui_ImplOpenGL3_Init("#version 330");
  launcher_boot_timing_mark("vui:imgui_gl_ready");
  load_textures(model);
  launcher_boot_timing_mark("vui:textures_loaded");
}

void new_frame(LauncherPlatform* platform, LauncherModel* model) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // During a capture the pad's presses are meant for the binding and must not move the focus as
  // well. The flag is set before ImGui_ImplSDL2_NewFrame, which reads it when it feeds the pads to
  // ImGui.
  const bool nav_off = model->capture_active || model->hk_capture_active || model->camera_capture_active ||
                       s_automap_i >= 0 || !s_pad_nav_armed;
  if (nav_off) io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
  else io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
  ImGui_ImplSDL2_NewFrame();
  // At a ratio of 1 the values the SDL backend has just set are left alone.
  if (platform->window == nullptr || platform->pixel_ratio == 1.0f || platform->width <= 0 || platform->height <= 0)
    return;
  if ((SDL_GetWindowFlags(platform->window) & kWindowMinimized) != 0) {
    io.DisplaySize = ImVec2(0, 0);
    return;
  }
  // Replaces the size set by ImGui_ImplSDL2_NewFrame, so it has to come after that call and before
  // ImGui::NewFrame, which uses it.
  io.DisplaySize = ImVec2(static_cast<float>(platform->width), static_cast<float>(platform->height));
  io.DisplayFramebufferScale = ImVec2(platform->ui_scale, platform->ui_scale);
  if (sdl_has_global_mouse() && SDL_GetKeyboardFocus() == platform->window) {
    int gx = 0, gy = 0, wx = 0, wy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    SDL_GetWindowPosition(platform->window, &wx, &wy);
    // From desktop position to layout units: pointer at 900, window at 100 and a ratio of 2 give
    // 400.
    io.MousePos = ImVec2((gx - wx) / platform->pixel_ratio, (gy - wy) / platform->pixel_ratio);
  }
}

void pump_events(LauncherPlatform* platform, LauncherModel* model) {
  vui::begin_frame_events();
  SDL_Event e;
  // Waits at most 16 ms for the first event; without one the frame is drawn all the same. Once one
  // arrives, the rest of the queue is emptied without waiting.
  if (SDL_WaitEventTimeout(&e, kWaitMs) == 0) return;
  route_event(e, platform, model);
  while (SDL_PollEvent(&e) != 0) route_event(e, platform, model);
}

void shut_down(LauncherModel* model) {
  launcher_boot_timing_mark("vui:action_requested");
  // A picked file still being hashed is abandoned: its worker ends within one piece.
  launcher_model_stop_rom_check(model);
  launcher_input_shutdown();
  launcher_boot_timing_mark("vui:input_closed");
  free_textures();
  // The backends keep their data in the ImGui context, so both are shut down before it is
  // destroyed.
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  g_th = nullptr;
  launcher_boot_timing_mark("vui:backend_closed");
}

int map_result(LauncherPlatform* platform, LauncherModel* model) {
  // A result already chosen in the interface wins over a quit request, which only counts while the
  // result is still 0.
  if (platform->quit_requested && model->result == kResultRunning) {
    // Closing a launcher opened from a running game resumes it, with the enabled mods applied;
    // a refusal is reported and the game resumes all the same.
    if (model->in_game) {
      apply_mods_for_play(model);
      model->result = kResultPlay;
      launcher_binds_prepare_psx_launch(model, g_pads, g_pad_count);
    } else {
      model->result = kResultClosed;
    }
  } else if (model->result == kResultPlay || model->result == kResultRelaunch) {
    launcher_binds_prepare_psx_launch(model, g_pads, g_pad_count);
  }
  return model->result;
}

}  // namespace

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme) {
  start_up(platform, model, theme);
  const FontFiles fonts = load_fonts();
  launcher_debug_init();
  vantro_moderation_load(asset("").c_str());
  // LNG_SMOKE_FRAMES: plain value, read as SDL_atoi does.
  const char* smoke_text = SDL_getenv("LNG_SMOKE_FRAMES");
  // Unset, 0 or text that is not a number means no limit.
  const int smoke_limit = smoke_text != nullptr ? SDL_atoi(smoke_text) : 0;
  int smoke_frames = 0;
  bool presented = false;
  float built_scale = 0.0f;

  while (model->result == kResultRunning && !platform->quit_requested) {
    // With a limit of 3 the first three turns draw; the fourth asks to quit before it handles any
    // event.
    if (smoke_limit > 0 && ++smoke_frames > smoke_limit) {
      platform->quit_requested = 1;
      break;
    }
    pump_events(platform, model);
    // The process's stop handlers are in place before SDL starts, so SDL adds none of its own:
    // SIGINT, SIGTERM and SIGHUP reach the launcher through the stop flag, and close it.
    if (gbavantro::platform::stop_requested()) platform->quit_requested = 1;
    launcher_model_poll_rom_check(model);
    launcher_platform_refresh_metrics(platform);
    // built_scale starts at 0, meaning nothing is built yet. The rebuild has to happen outside a
    // frame, because ImGui locks the atlas between NewFrame and Render.
    if (atlas_needs_rebuild(platform->ui_scale, built_scale)) {
      apply_scale(*theme, fonts, platform->ui_scale);
      // The texture on the GPU still holds the old glyphs, so it is replaced right after the
      // atlas.
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
      built_scale = platform->ui_scale;
      if (!presented) launcher_boot_timing_mark("vui:fonts_built");
    }
    g_pad_count = launcher_input_poll(g_pads, kMaxPads, model->gyro_offered ? 1 : 0);
    launcher_binds_sync_psx_pad_sources(model, g_pads, g_pad_count);
    launcher_binds_hydrate_snes_pad_names(model, g_pads, g_pad_count);
    poll_held_capture(model);

    new_frame(platform, model);
    ImGui::NewFrame();
    vui::after_new_frame();
    draw_ui(model, *theme, platform->width);
    ImGui::Render();
    // The viewport takes the drawable's size in pixels, while draw_ui lays out in the platform's
    // width.
    glViewport(0, 0, platform->drawable_width, platform->drawable_height);
    glClearColor(theme->bg.x, theme->bg.y, theme->bg.z, theme->bg.w);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Runs before the swap, while the finished frame is still in the back buffer.
    launcher_debug_step(platform, model);
    launcher_platform_present(platform);
    if (!presented) {
      presented = true;
      launcher_boot_timing_mark("vui:first_swap");
    }
  }
  shut_down(model);
  return map_result(platform, model);
}

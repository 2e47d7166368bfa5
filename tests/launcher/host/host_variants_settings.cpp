// Settings-page hosts: settings-full (a four-player PlayStation host offering every display row,
// shaders and audio devices), settings-solar (this program's host with the solar sensor) and
// settings-identity (a handheld host whose dashboard asks for the online player name).
#include <cstdio>

#include "host/host_variant.h"

namespace {

// Fills the launcher configuration for three settings-page hosts and prints the settings left once
// the window has closed. Each registration pairs a prepare function, which changes the already
// filled host before the window opens, with the one shared report. The label arrays are static
// because the configuration receives pointers to them, which must still be valid while the window
// runs.
const char* const kRenderers[] = {"Software", "OpenGL"};
const char* const kDevices[] = {"Speakers", "Headphones"};
const char* const kLayouts[] = {"Stacked", "Side by side"};

// Goes through the addresses of the offer fields so that one loop can set them to 1; a new offer
// field is not switched on here until its address joins the list.
void every_display_row(VantroLauncherCConfig& c) {
  for (int32_t* offer : {&c.offers_window_size, &c.offers_integer_scale, &c.offers_renderer, &c.offers_supersampling,
                         &c.offers_sharp_filter, &c.offers_frame_blend, &c.offers_antialiasing, &c.offers_fmv_filter,
                         &c.offers_affine_filter, &c.offers_shader, &c.offers_perspective_textures,
                         &c.offers_screen_kind, &c.offers_scanlines, &c.offers_frame_interp, &c.offers_vsync,
                         &c.offers_skip_fmv, &c.offers_rewind, &c.offers_run_ahead, &c.offers_hdpack})
    *offer = 1;
  c.renderer_labels = kRenderers;
  // Must equal the length of kRenderers, which is handed over as a bare pointer without its size.
  c.renderer_count = 2;
  c.display_layout_names = kLayouts;
  c.display_layout_count = 2;
  c.aspect_mask = 2;
}

void prepare_full(HostRun& run) {
  VantroLauncherCConfig& c = run.host.config;
  c.system_name = "PLAYSTATION";
  c.player_count = 4;
  every_display_row(c);
  c.audio_devices = kDevices;
  c.audio_device_count = 2;
  VantroLauncherCSettings& s = run.host.settings;
  s.renderer_index = 1;
  s.scanlines = 1;
  s.frame_interp = 1;
  s.rewind_enabled = 1;
  // The report prints this field with fmv_filter and multitap, so a run that changes none of them
  // shows 0, 3 and 1.
  s.antialiasing = 0;
  s.fmv_filter = 3;
  s.multitap = 1;
}

void prepare_solar(HostRun& run) { run.host.config.offers_solar = 1; }

void prepare_identity(HostRun& run) {
  run.host.config.system_name = "NINTENDO DS";
  run.host.config.offers_identity_panel = 1;
  run.host.config.identity_note = "Shown in lobbies.";
}

void report(const HostRun& run) {
  const VantroLauncherCSettings& s = run.host.settings;
  using gbavantro_seam::field_text;
  std::printf("multitap=%d\nantialiasing=%d\nfmv_filter=%d\nshader_path=[%s]\nsolar_zip=[%s]\nplayer_name=[%s]\n",
              s.multitap, s.antialiasing, s.fmv_filter, field_text(s.shader_path).c_str(),
              field_text(s.solar_zip).c_str(), field_text(s.player_name).c_str());
}

const HostVariantRegistration kFull({"settings-full", prepare_full, report});
const HostVariantRegistration kSolar({"settings-solar", prepare_solar, report});
const HostVariantRegistration kIdentity({"settings-identity", prepare_identity, report});

}  // namespace

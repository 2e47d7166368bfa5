// gbavantro-args-dump [runner arguments...]
// Builds the game runner's options record exactly as a run would (defaults, launch description,
// game.toml with its overlays, command line, window default, environment) and prints it as one
// "field=value" line per field, in declaration order. A refused argument or configuration
// prints the runner's error line on stderr and exits with 1.
#include <cstdio>
#include <string>

#include "gba/cart/gba_rom_header.h"
#include "runner/config/args_build.h"
#include "runner/config/launch_description.h"

namespace {

void line(const char* name, const std::string& value) { std::printf("%s=%s\n", name, value.c_str()); }
void line(const char* name, long long value) { std::printf("%s=%lld\n", name, value); }
void line(const char* name, unsigned long long value) { std::printf("%s=%llu\n", name, value); }
void line(const char* name, bool value) { std::printf("%s=%s\n", name, value ? "true" : "false"); }
void line(const char* name, float value) { std::printf("%s=%g\n", name, static_cast<double>(value)); }

void hex_line(const char* name, std::uint32_t value) { std::printf("%s=0x%08x\n", name, value); }

void dump(const gbavantro::Args& a) {
  line("config_path", a.config_path);
  line("short_name", a.short_name);
  line("bios_path", a.bios_path);
  line("bios_sha1", a.bios_sha1);
  hex_line("bios_crc32", a.bios_crc32);
  line("rom_path", a.rom_path);
  line("rom_sha1", a.rom_sha1);
  hex_line("rom_crc32", a.rom_crc32);
  line("save_path", a.save_path);
  line("save_type", std::string(a.save_type ? gba::save_type_name(*a.save_type) : "(unset)"));
  line("save_size", static_cast<unsigned long long>(a.save_size));
  line("steps", static_cast<long long>(a.steps));
  line("frames", static_cast<long long>(a.frames));
  line("scale", static_cast<long long>(a.scale));
  line("tcp_port", static_cast<long long>(a.tcp_port));
  line("has_steps", a.has_steps);
  line("has_frames", a.has_frames);
  line("window_set", a.window_set);
  line("quiet", a.quiet);
  line("window", a.window);
  line("dump_bmp", a.dump_bmp);
  line("dump_png", a.dump_png);
  line("load_state", a.load_state);
  line("screen", a.screen);
  line("fullscreen", static_cast<long long>(a.fullscreen));
  line("volume", static_cast<long long>(a.volume));
  line("linear_filter", a.linear_filter);
  line("sharp_filter", a.sharp_filter);
  line("affine_filter", a.affine_filter);
  line("gyro_sensitivity", a.gyro_sensitivity);
  line("audio_shadow", a.audio_shadow);
  line("bios_hle", a.bios_hle);
  line("bios_hle_keep_intro", a.bios_hle_keep_intro);
  line("bios_skip_intro", static_cast<long long>(a.bios_skip_intro));
  line("view_width", static_cast<long long>(a.view_width));
  line("resize_view", a.resize_view);
  line("touch_emulation", a.touch_emulation);
  line("view_density", a.view_density);
  line("view_zoom", a.view_zoom);
  line("tcp_observe_port", static_cast<long long>(a.tcp_observe_port));
}

}  // namespace

int main(int argc, char** argv) {
  const gbavantro::RunOptions options = gbavantro::game_run_options();
  gbavantro::Args args;
  std::string error;
  if (!gbavantro::build_args(argc, argv, options, &args, &error)) {
    std::fprintf(stderr, "[gbavantro:runtime] %s\n", error.c_str());
    return 1;
  }
  // The run's own decision: a window where a display can open, else one headless frame.
  gbavantro::apply_window_default(&args);
  gbavantro::apply_env_overrides(&args);
  dump(args);
  return 0;
}

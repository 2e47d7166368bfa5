// Start-up of one run, in its fixed order: options, BIOS and ROM located and verified, the
// machine built and configured, the save chip loaded, the machine published to the runtime and
// the guest CPU booted. Every failure prints one line and ends the run with exit code 1.
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gba/audio_addons/gba_m4a.h"
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/widescreen/ws_provenance.h"
#include "gba/widescreen/ws_sidecar.h"
#include "gba/digest/sha1.h"
#include "overlay/loader/overlay_loader.h"
#include "overlay/self_heal/self_heal.h"
#include "platform/env_switch.h"
#include "platform/printable_text.h"
#include "runner/config/args_build.h"
#include "runner/config/asset_resolver.h"
#include "runner/config/expected_digests.h"
#include "runner/config/file_read.h"
#include "runner/config/rom_advice.h"
#include "runner/startup/game_session.h"
#include "runner/startup/remembered_images.h"
#include "runner/startup/run_outputs.h"
#include "runner/config/save_config.h"
#include "runner/window/solar_light.h"
#include "runner/config/text_parse.h"
#include "runner/window/touch_input.h"
#include "runner/startup/view_setup.h"
#include "runtime/bios_hle/bios_hle.h"
#include "runtime/machine/machine_assembly.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro {
namespace {

// Where a cartridge starts when the BIOS intro is skipped.
constexpr std::uint32_t kCartridgeEntry = 0x08000000;
constexpr std::uint32_t kBiosReportSize = gba::kBiosImageSize;

// The CPU as the hardware leaves it at reset: Supervisor mode, IRQ and FIQ masked, ARM state,
// executing the BIOS reset vector at 0. The stacks are those the BIOS itself would set up.
constexpr std::uint32_t kResetCpsr = 0xD3;
constexpr std::uint32_t kUserStackTop = 0x03007F00;
constexpr std::uint32_t kIrqStackTop = 0x03007FA0;
constexpr std::uint32_t kSupervisorStackTop = 0x03007FE0;

// Large-ROM mapper report: physical aperture and page size in KiB of guest address space.
constexpr std::size_t kMatrixApertureKib = 8192;
constexpr std::size_t kMatrixPageKib = 512;

constexpr const char* kOverlayCacheBase = "vantro_cache";

// A refusal may quote a path or a file's content: no control character of theirs reaches the
// terminal raw.
void fail(const std::string& text) {
  std::fprintf(stderr, "[gbavantro:runtime] %s\n", platform::printable_message(text).c_str());
  std::fflush(stderr);
}

__attribute__((format(printf, 2, 3))) void status(const GameSession& s, const char* format, ...) {
  if (s.args.quiet) return;
  std::va_list values;
  va_start(values, format);
  std::vprintf(format, values);
  va_end(values);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void clear_process_hooks() {
  g_rom_read16_override = nullptr;
  g_rom_read32_override = nullptr;
  g_runtime_fn_entry_hook = nullptr;
  g_runtime_thumb_alu_imm_override = nullptr;
  g_runtime_bus_read_override = nullptr;
  gba::ws_clear_view_hooks();
  runtime_clear_guest_fault();
}

void reset_cpu() {
  g_cpu = ArmCpuState{};
  g_cpu.R[13] = kSupervisorStackTop;
  g_cpu.cpsr = kResetCpsr;
  g_cpu.r13_bank[ARM_BANK_USER] = kUserStackTop;
  g_cpu.r13_bank[ARM_BANK_IRQ] = kIrqStackTop;
  g_cpu.r13_bank[ARM_BANK_SUPERVISOR] = kSupervisorStackTop;
}

// Translated code fits only the images it was generated from. Another ROM or BIOS (accepted
// through "--rom-sha1" or "--bios-sha1") runs wholly in the interpreter.
bool images_match_translation(const GameSession& s) {
  const ExpectedDigests& expected = expected_digests();
  const bool rom_ok = expected.rom_sha1[0] == '\0' || s.rom_sha1 == lower_ascii(expected.rom_sha1);
  const bool bios_ok = expected.bios_sha1[0] == '\0' || s.bios.sha1_hex == lower_ascii(expected.bios_sha1);
  return rom_ok && bios_ok;
}

// The window default, and what a machine without a display makes of it: the line says why the
// run has no window, or why the window asked for is refused.
bool settle_window(Args& args) {
  switch (apply_window_default(&args)) {
    case WindowChoice::kSettled: break;
    case WindowChoice::kHeadlessWithoutDisplay:
      std::fprintf(stderr, "[gbavantro:runtime] no display: running one headless frame; --window asks for a window\n");
      break;
    case WindowChoice::kWindowWithoutDisplay:
      fail("no display: --window cannot open a window here; without it the run is headless");
      return false;
  }
  return true;
}

bool locate_and_load_images(GameSession& s) {
  Args& args = s.args;
  const AssetResult bios_found = resolve_asset(args.bios_path, bios_asset_spec(args), s.program_path);
  if (!bios_found.ok) {
    fail("BIOS resolution failed: " + bios_found.error);
    return false;
  }
  args.bios_path = bios_found.path;
  if (args.rom_sha1.empty()) {
    fail("missing expected ROM SHA-1; refusing to launch (per-game TOML must set [rom].sha1)");
    return false;
  }
  const AssetResult rom_found = resolve_asset(args.rom_path, rom_asset_spec(args), s.program_path);
  if (!rom_found.ok) {
    fail("ROM resolution failed: " + rom_found.error);
    return false;
  }
  args.rom_path = rom_found.path;
  if (!settle_window(args)) return false;
  // The observe server stands beside the game window only: a run without one says so rather
  // than leave the port unserved in silence.
  if (args.tcp_observe_port > 0 && (!args.window || args.tcp_port >= 1)) {
    std::fprintf(stderr, "[gbavantro:runtime] observe port %d not served: it serves beside the game window, and "
                 "this run has none\n", static_cast<int>(args.tcp_observe_port));
  }

  std::string error;
  if (!s.bios.load_from_file(args.bios_path, "", &error)) {
    fail(error);
    return false;
  }
  if (!read_rom_image(args.rom_path, &s.rom, &error)) {
    fail(error);
    return false;
  }
  // The header first: a file that is no ROM at all is told so, not offered a digest to accept.
  s.header = gba::parse_rom(s.rom.data(), s.rom.size());
  if (!s.header.ok) {
    fail("invalid ROM header: " + s.header.error);
    return false;
  }
  s.rom_sha1 = gba::sha1(s.rom.data(), s.rom.size()).hex();
  if (s.rom_sha1 != lower_ascii(args.rom_sha1)) {
    fail("ROM SHA-1 mismatch: got " + s.rom_sha1 + " expected " + args.rom_sha1);
    fail(rom_mismatch_ways_forward(s.rom_sha1));
    return false;
  }
  // Only files that passed every check above, and then ran a first frame, come back on the
  // next start.
  await_first_frame_before_remembering(s);
  // The netplay hand-off never applies: this program's launch description carries no session.
  status(s, "bios_loaded sha1=%s size=%zu", s.bios.sha1_hex.c_str(), std::size_t{kBiosReportSize});
  status(s, "rom_loaded sha1=%s size=%zu title=\"%s\" code=%s entry=0x%08x save=%s signature=%s", s.rom_sha1.c_str(),
         s.rom.size(), s.header.title.c_str(), s.header.game_code.c_str(), s.header.entry_target,
         gba::save_type_name(s.header.save_type), s.header.save_signature.c_str());
  return true;
}

// The host pump applies the calibration to the gyro; it is reported only where the launcher
// offers the sensitivity row.
void report_gyro_calibration(const GameSession& s) {
  const float calibration = std::isfinite(s.options.gyro_calibration) && s.options.gyro_calibration > 0.0f
                                ? s.options.gyro_calibration
                                : 1.0f;
  if (!s.options.gyro_row || calibration == 1.0f) return;
  const double user = double{s.args.gyro_sensitivity};
  const double factor = double{calibration};
  std::fprintf(stderr, "gyro_sensitivity: user=%.2fx calibration=%.2f effective=%.2fx\n", user, factor, user * factor);
}

// The run goes through the interpreter when asked to, or when the images are not the ones the
// translation was made from (its code would not be theirs). Its cpu_backend line and its reports
// say which of the two ran, and why.
bool choose_cpu_backend(GameSession& s) {
  g_force_interp = 0;
  const bool forced = env::is_on("GBAVANTRO_FORCE_INTERP", env::Rule::kOnWhenSet);
  const bool strict = env::is_on("GBAVANTRO_STRICT_STATIC", env::Rule::kOnWhenSet);
  const bool images_differ = !forced && !images_match_translation(s);
  if (images_differ && strict) {
    fail("strict static mode refuses a ROM or BIOS the native backend was not generated from");
    return false;
  }
  std::fprintf(stderr, "cpu_backend=%s\n",
               forced          ? "interpreter (GBAVANTRO_FORCE_INTERP)"
               : images_differ ? "interpreter (ROM or BIOS differs from the translated images)"
                               : "static-recompiled");
  if (strict && forced) {
    std::fprintf(stderr, "force_interp=REJECTED strict static mode requires the generated native backend\n");
    return false;
  }
  status(s, "force_interp=%s", forced ? "ENABLED" : "DISABLED");
  if (forced) status(s, "force-interp: main-thread instructions interpreted (vantro backend disabled)");
  if (images_differ) {
    fail("ROM or BIOS differs from the images this build was translated from; running fully interpreted");
  }
  g_force_interp = forced || images_differ ? 1 : 0;
  self_heal_set_interpreted_run(forced          ? InterpretedRun::forced
                                : images_differ ? InterpretedRun::images_differ
                                                : InterpretedRun::no);
  return true;
}

void build_machine(GameSession& s) {
  Machine machine = make_machine(&s.bios);
  s.bus = std::move(machine.bus);
  s.ppu = std::move(machine.ppu);
}

void configure_cartridge(GameSession& s, bool solar_on) {
  gba::GbaBus& bus = *s.bus;
  attach_rom(bus, s.rom.data(), s.rom.size());
  attach_gpio_devices(bus, s.rom.data(), s.rom.size(), solar_on);

  const std::vector<gba::Mp2kSig> drivers = gba::mp2k_detect(s.rom.data(), s.rom.size());
  bus.audio.configure_shadow(drivers, s.rom.data(), s.rom.size(), bus.ewram.data(), bus.ewram.size(), bus.iwram.data(),
                             bus.iwram.size(), s.args.audio_shadow);
  if (bus.matrix.enabled) {
    status(s, "matrix_mapper=active physical_size=%zu aperture=%zu page_size=%zu", s.rom.size(), kMatrixApertureKib,
           kMatrixPageKib);
  }
  install_solar_brightness(s);
}

bool configure_save(GameSession& s) {
  const std::optional<std::string> env_type = save_type_from_environment();
  SaveConfiguration config;
  std::string error;
  if (!resolve_save_configuration(s.header.save_type, s.args.save_type, s.args.save_size,
                                  env_type ? env_type->c_str() : nullptr, &config, &error)) {
    fail(error);
    runtime_shutdown();
    return false;
  }
  if (config.source != SaveTypeSource::rom_signature) {
    std::printf("save_config source=%s type=%s size=%zu (detected=%s signature=\"%s\" @ 0x%06X)\n",
                save_type_source_name(config.source), gba::save_type_name(config.type),
                static_cast<std::size_t>(config.size), gba::save_type_name(s.header.save_type),
                s.header.save_signature.c_str(), s.header.save_signature_offset);
    std::fflush(stdout);
  }
  const bool has_chip = config.type != gba::SaveType::none;
  const std::string save_path = s.args.save_path.empty() ? save_path_for_rom(s.args.rom_path) : s.args.save_path;
  if (!check_run_outputs(s, save_path, has_chip, &error)) {
    fail(error);
    return false;
  }
  s.battery = std::make_unique<BatterySave>(s.bus->save, s.args.quiet);
  if (!s.battery->load(config, s.args.save_path, s.args.rom_path, &error) || !s.battery->claim(&error)) {
    fail(error);
    return false;
  }
  return true;
}

void boot(GameSession& s) {
  connect_clock(*s.bus, *s.ppu);
  runtime_trace_reset();
  reset_cpu();
  self_heal_reset();

  const Args& args = s.args;
  const bool skip_intro =
      args.bios_skip_intro == 1 || (args.bios_skip_intro == -1 && args.bios_hle && !args.bios_hle_keep_intro);
  if (!args.load_state.empty()) return;  // the state supplies the CPU
  if (skip_intro) gba::bios_hle_boot_skip(kCartridgeEntry);
  status(s, "bios_boot=%s (%s)", args.bios_hle ? "HLE" : "LLE", skip_intro ? "intro skipped" : "real intro");
}

}  // namespace

bool start_game(int argc, char** argv, GameSession& s) {
  clear_process_hooks();
  s.program_path = argc > 0 && argv[0] != nullptr ? argv[0] : "";

  std::string error;
  if (!build_args(argc, argv, s.options, &s.args, &error)) {
    fail(error);
    return false;
  }
  Args& args = s.args;
  keep_standard_output_for_binary(args);
  report_gyro_calibration(s);
  g_ws_affine_filter_enabled = args.affine_filter ? 1 : 0;  // only enables a provider; none here

  if (!locate_and_load_images(s)) return false;

  build_machine(s);
  apply_bios_env_overrides(&args);
  gba::bios_hle_set_mode(args.bios_hle ? gba::BiosHleMode::Hle : gba::BiosHleMode::Lle);
  status(s, "bios_backend=%s", gba::bios_hle_mode_name(gba::bios_hle_mode()));
  if (!choose_cpu_backend(s)) return false;

  const bool ws_wip = env::is_on("GBAVANTRO_WS_WIP", env::Rule::kOnWhenSet);
  s.ws_wip = ws_wip;
  apply_view_env_overrides(&args);
  if (!args.view_density && s.options.view_density_default == 1) args.view_density = true;
  const ResizeDecision resize = decide_resize_view(args, s.options);
  s.resize_view_active = resize.active;
  apply_extended_view(s, plan_extended_view(resize.requested_width, env::value("GBAVANTRO_VIEW_WIDTH"),
                                            env::value("GBAVANTRO_WIDESCREEN"), ws_wip, s.options.max_view_width));

  const bool solar_on = s.options.solar_sensor || env::is_on("GBAVANTRO_SOLAR", env::Rule::kOnWhenSet);
  configure_cartridge(s, solar_on);
  if (!configure_save(s)) return false;

  boot(s);
  self_heal_set_program_identity(s.header.title.c_str(), s.header.game_code.c_str(), s.rom_sha1.c_str());
  overlay_loader_init(kOverlayCacheBase, s.rom_sha1, &s.bios);
  ws_provenance_init_from_env();
  if (ws_wip) ws_sidecar_init_from_env();
  s.counters = RunCounters{};
  // The launch description of this program has no frame callback, so no frame-start hook is
  // installed; the VBlank touch hook comes only with a touch provider.
  install_touch_input(s);
  return true;
}

}  // namespace gbavantro

// First step of the model's initialisation: the host's configuration copied into the record.
// Texts and tables stay the host's (pointers); every host int flag becomes a bool.
#include <algorithm>

#include "launcher/core/launcher_model_init_internal.h"
#include "launcher/core/launcher_text.h"

namespace launcher_init {
namespace {

// The record's per-player arrays, such as pad_instance, pad_name and key_rows, have eight entries,
// so a larger limit here would let max_players run past them.
constexpr int kMaxPlayers = 8;
constexpr int kDefaultPlayers = 2;
// Matches the eight rows of disc_paths and disc_labels in the record.
constexpr int kMaxDiscs = 8;
constexpr int kMaxNetplayViews = 16;
constexpr int kMaxAssists = 8;
constexpr int kMaxPakPorts = 4;
constexpr int kMaxTapMode = 2;
constexpr int kDefaultMultiplierMin = 2;

// Any non-zero value counts as set, negative ones included.
bool on(int32_t v) { return v != 0; }

// Rows from the first while default_path is non-empty; none unless the first row has one.
void copy_discs(LauncherModel* m, const VantroLauncherCConfig* c) {
  // Both fields are reset before the checks, so an early return leaves an empty table, and a
  // non-null discs goes with a disc_count of at least 1.
  m->discs = nullptr;
  m->disc_count = 0;
  if (c->discs == nullptr || c->disc_count < 1 || launcher_text::empty(c->discs[0].default_path)) return;
  const int limit = std::min(c->disc_count, kMaxDiscs);
  // Counting stops at the first gap, which keeps the usable rows contiguous from index 0. With
  // paths "a", "", "c" and a count of 3, n ends at 1 and the third row is not offered; a count of
  // 12 is cut to 8 before the loop starts.
  int n = 0;
  while (n < limit && !launcher_text::empty(c->discs[n].default_path)) ++n;
  m->discs = c->discs;
  m->disc_count = n;
}

// The disc preparation, rebuild and setup fields count only when the host runs jobs.
void copy_jobs(LauncherModel* m, const VantroLauncherCConfig* c) {
  // The optimiser callbacks and the toolchain check and ensure functions are copied ahead of the
  // jobs gate, so they reach the model even when offers_setup_jobs is 0.
  m->pgo_fn = c->pgo_optimize;
  m->pgo_status_text = c->pgo_status_text;
  m->pgo_done_text = c->pgo_done_text;
  m->fmv_timing_fn = c->fmv_timing_optimize;
  m->fmv_status_text = c->fmv_status_text;
  m->fmv_done_text = c->fmv_done_text;
  m->toolchain_check_fn = c->toolchain_ready;
  m->toolchain_ensure_fn = c->ensure_toolchain;
  m->jobs_enabled = on(c->offers_setup_jobs);
  // Leaving here keeps the remaining job fields at the zero fill of the record: null callbacks and
  // texts, false flags. A new field that must work without jobs belongs above this line.
  if (!m->jobs_enabled) return;
  m->prepare_fn = c->prepare_disc;
  m->prepare_progress_fn = c->prepare_disc_progress;
  m->rebuild_fn = c->rebuild_game;
  m->setup_text_a = c->setup_text_a;
  m->setup_text_b = c->setup_text_b;
  m->setup_text_c = c->setup_text_c;
  m->prepare_status_text = c->prepare_status_text;
  m->disc_ready_text = c->disc_ready_text;
  m->rebuild_status_text = c->rebuild_status_text;
  m->build_done_text = c->build_done_text;
  m->setup_needs_media = on(c->setup_needs_media);
  m->auto_rebuild_after_disc = on(c->auto_rebuild_after_disc);
  m->relaunch_after_build = on(c->relaunch_after_build);
  m->setup_wizard_offered = on(c->offers_setup_wizard);
  m->toolchain_step = on(c->offers_toolchain_step);
  m->toolchain_version_fn = c->toolchain_version;
}

void copy_capabilities(LauncherModel* m, const VantroLauncherCConfig* c) {
  m->player_sources_offered = on(c->offers_pad_mode);
  m->pad_modes_offered = on(c->offers_pad_mode_row);
  // Kept as a number in 0..2, not a flag: normalise_pad_modes writes it into the players' pad_mode
  // entries when player sources are offered but the mode row is not.
  m->analog_multitap_mode = std::clamp(c->host_pad_mode, 0, kMaxTapMode);
  m->controller_option_offered = on(c->hide_controller_panel);
  // Copied as an integer because it is a bit set; clamp_aspect tests its bits 1 and 2, which on()
  // would destroy.
  m->aspect_mask = c->aspect_mask;
  m->window_size_offered = on(c->offers_window_size);
  m->renderer_offered = on(c->offers_renderer);
  m->supersampling_offered = on(c->offers_supersampling);
  m->display_option_a_offered = on(c->offers_antialiasing);
  m->texture_filter_offered = on(c->offers_texture_filter);
  m->screen_kind_offered = on(c->offers_screen_kind);
  m->frame_interp_offered = on(c->offers_frame_interp);
  m->audio_option_offered = on(c->offers_spu_hq);
  m->display_option_b_offered = on(c->offers_skip_fmv);
  m->reserved_capability = on(c->reserved_capability);
  m->bios_used = on(c->offers_system_panel);
  m->deadzone_offered = on(c->offers_deadzone);
  m->display_option_c_offered = on(c->offers_perspective_textures);
  m->rewind_offered = on(c->offers_rewind);
  m->vsync_offered = on(c->offers_vsync);
  m->fmv_filter_offered = on(c->offers_fmv_filter);
  m->scanlines_offered = on(c->offers_scanlines);
  m->shader_offered = on(c->offers_shader);
  m->identity_offered = on(c->offers_identity_panel);
  m->mouse_offered = on(c->offers_mouse);
  m->gyro_offered = on(c->offers_gyro);
  m->sharp_filter_offered = on(c->offers_sharp_filter);
  m->affine_filter_offered = on(c->offers_affine_filter);
  m->frame_blend_offered = on(c->offers_frame_blend);
  m->run_ahead_offered = on(c->offers_run_ahead);
  m->integer_scale_offered = on(c->offers_integer_scale);
  m->hdpack_offered = on(c->offers_hdpack);
  m->zapper_offered = on(c->offers_zapper);
  m->solar_offered = on(c->offers_solar);
  m->adaptive_offered = on(c->offers_adaptive_view);
  m->stylus_offered = on(c->offers_virtual_stylus);
  m->extra_hotkeys_offered = on(c->offers_open_launcher_hotkey);
  m->widescreen_offered = on(c->offers_widescreen);
  m->msu1_offered = on(c->offers_msu1);
  m->rom_patch_offered = on(c->offers_rom_patch);
  m->controller_view_flag = on(c->hide_bindings);
  m->in_game = on(c->in_game);
}

void copy_tables(LauncherModel* m, const VantroLauncherCConfig* c) {
  // Name tables and their counts are copied as given, without a range check. The repairs in
  // clamp_host_settings therefore test for a positive count before they use count - 1 as an upper
  // bound.
  m->language_names = c->language_names;
  m->language_count = c->language_count;
  m->aspect_names = c->aspect_names;
  m->aspect_count = c->aspect_name_count;
  m->aspect_flag = on(c->aspect_experimental);
  m->aspect_label = c->aspect_label;
  m->aspect_tooltip = c->aspect_tooltip;
  m->audio_device_names = c->audio_devices;
  m->audio_device_count = c->audio_device_count;
  m->renderer_labels = c->renderer_labels;
  m->renderer_count = c->renderer_count;
  m->renderer_ids = c->renderer_ids;
  m->renderer_note = c->renderer_note;
  m->layout_names = c->display_layout_names;
  m->layout_count = c->display_layout_count;
  m->assist_offered = on(c->assist_global);
  m->assist_help = c->assist_description;
  m->assist_table = c->credits_text;
  m->binding_mode = on(c->settings_bindings);
  m->assist_table_b = c->assist_names;
  // The limit guards the fixed arrays of eight: normalise_assists uses this count to index
  // assist_default_keys and assist_default_pads.
  m->assist_count = std::clamp(c->assist_count, 0, kMaxAssists);
  // The minimum is settled first because the maximum is raised to it. A host that leaves both at 0
  // gets the range 2..2, and 4 with 3 gives 4..4. The lower bound thus never exceeds the upper
  // one, which std::clamp requires when normalise_settings repairs the stored multiplier.
  m->ff_multiplier_min = c->assist_multiplier_min > 0 ? c->assist_multiplier_min : kDefaultMultiplierMin;
  m->ff_multiplier_max = std::max(c->assist_multiplier_max, m->ff_multiplier_min);
  m->reserved_pointer = c->identity_note;
}

void copy_host_functions(LauncherModel* m, const VantroLauncherCConfig* c) {
  m->identify_disc_fn = c->identify_disc;
  m->apply_sbi_fn = c->sbi_handler;
  m->inspect_memcard_fn = c->memcard_inspect;
  m->bios_verify_fn = c->bios_verify;
  m->persist_game_fn = c->persist_game_path;
  m->persist_discs_fn = c->persist_disc_paths;
  m->user_data = c->persist_user_data;
  m->inspect_tpak_fn = c->tpak_inspect;
  // tpak_info and tpak_ok hold four entries, so the port count is held to 0..4.
  m->tpak_port_count = std::clamp(c->pak_port_limit, 0, kMaxPakPorts);
  m->host_ptr_frame = c->boxart_path;
}

}  // namespace

// The configuration must not be null, as it is read from the first statement on. The copy_ helpers
// read only the configuration and fields they wrote themselves, so their order among each other is
// free. All of them have to be done before normalise_settings, which relies on the counts, limits
// and offered flags set here.
void copy_config(LauncherModel* m, const VantroLauncherCConfig* c) {
  m->title = c->title != nullptr ? c->title : "Unknown Game";
  m->region = c->region;
  m->expected_crc32 = c->expected_crc32;
  // The record keeps this one as an int, so it is reduced to exactly 0 or 1 instead of going
  // through on().
  m->has_crc32 = c->has_expected_crc32 != 0 ? 1 : 0;
  m->sha256_list = c->expected_sha256;
  m->sha256_count = c->expected_sha256_count;
  m->sha1_list = c->expected_sha1;
  m->sha1_count = c->expected_sha1_count;
  // Zero means the host gave no count and yields 2 players; any other value is clamped, so -1
  // becomes 1 and 12 becomes 8.
  m->max_players = c->player_count == 0 ? kDefaultPlayers : std::clamp(c->player_count, 1, kMaxPlayers);
  m->host_text_a = c->msu1_help;
  m->msu1_patch_path = c->msu1_patch_path;
  m->save_path = c->save_path;
  m->has_save_path = c->save_path != nullptr;
  m->system_name = c->system_name;
  m->media_noun = c->media_noun != nullptr ? c->media_noun : "ROM";
  m->rom_cfg_name = c->rom_cache_name;
  m->password_text_path = c->password_file;
  m->password_label_a = c->password_caption;
  m->password_save_path = c->password_save_file;
  m->password_label_b = c->password_label;
  m->password_offset = c->password_offset;
  m->password_file_size = c->password_save_size;
  m->rom_patch_text = c->rom_patch_note;
  m->patch_cache_dir = c->rom_patch_cache_dir;
  m->patch_expected_sha1 = c->patched_rom_sha1;
  copy_capabilities(m, c);
  copy_tables(m, c);
  copy_host_functions(m, c);
  copy_jobs(m, c);
  copy_discs(m, c);
  m->netplay = c->netplay;
  // Both the flag and the callback table are required, so code that sees netplay_enabled can rely
  // on netplay being non-null.
  m->netplay_enabled = c->netplay_enabled != 0 && c->netplay != nullptr;
  m->netplay_list = m->netplay_enabled ? c->netplay_view_names : nullptr;
  // The count is 0 whenever netplay_list is null, so an index below netplay_count always has a
  // list behind it. normalise_settings checks the stored netplay_view against this count.
  m->netplay_count = (m->netplay_enabled && c->netplay_view_names != nullptr)
                         ? std::clamp(c->netplay_view_name_count, 0, kMaxNetplayViews)
                         : 0;
}

}  // namespace launcher_init

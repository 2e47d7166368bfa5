// Writing the remembered paths: rom.cfg alone for a verified cartridge when the window closes,
// all three files after a BIOS change or a setup step.
#include <string>

#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_model_internal.h"
#include "launcher/core/launcher_text.h"

namespace {

constexpr const char* kRomCfg = "rom.cfg";
constexpr const char* kDiscCfg = "disc.cfg";
constexpr const char* kBiosCfg = "bios.cfg";
constexpr std::size_t kDiscTextChars = 4157;

// Returns a pointer into the model or to a constant, so the caller frees nothing and must not keep
// it longer than the model.
const char* rom_cfg_name(const LauncherModel* model) {
  return launcher_text::empty(model->rom_cfg_name) ? kRomCfg : model->rom_cfg_name;
}

// Each checksum that is configured must have matched; one match does not make up for another. With
// a CRC and a SHA-1 configured, crc_ok alone still gives false. With none configured the answer is
// true even when no ROM was chosen.
bool verified_as_configured(const LauncherModel* m) {
  const bool has_sha256 = m->sha256_list != nullptr && m->sha256_count > 0;
  const bool has_sha1 = m->sha1_list != nullptr && m->sha1_count > 0;
  if (m->has_crc32 == 0 && !has_sha256 && !has_sha1) return true;  // nothing to check against
  if (!m->rom_chosen) return false;
  if (m->has_crc32 != 0 && !m->crc_ok) return false;
  if (has_sha256 && !m->sha256_ok) return false;
  if (has_sha1 && !m->sha1_ok) return false;
  return true;
}

// The disc set's effective paths joined by "\n"; "" when no slot is ready or the text grows
// too long.
std::string disc_set_text(const LauncherModel* model) {
  std::string text;
  // The newline goes before each slot but the first, so an empty path still keeps its line and
  // later discs keep their numbers: "a", "" and "c" give "a\n\nc".
  for (int i = 0; i < model->disc_count; ++i) {
    if (i > 0) text += '\n';
    text += launcher_model::disc_effective_path(model, i);
    // Gives up on the whole text, since a cut list would end in a broken path or lack discs.
    if (text.size() > kDiscTextChars) return {};
  }
  return launcher_model_discs_ready_count(model) > 0 ? text : std::string{};
}

// Uses the fixed file names, so the model's own rom_cfg_name has no effect here, unlike in
// lm_persist_cart_rom.
void write_three(const char* folder, const char* rom, const char* disc, const char* bios) {
  lm_write_sidecar_in_dir(folder, kRomCfg, rom);
  lm_write_sidecar_in_dir(folder, kDiscCfg, disc);
  lm_write_sidecar_in_dir(folder, kBiosCfg, bios);
}

}  // namespace

// Does nothing for models with jobs, several discs or disc media, nor for a ROM that is unreadable
// or fails its configured checks; an earlier rom.cfg then stays untouched.
extern "C" void lm_persist_cart_rom(const LauncherModel* model) {
  if (model == nullptr || model->jobs_enabled || model->disc_count > 1) return;
  if (model->profile != nullptr && model->profile->disc_media != 0) return;
  if (!launcher_files::readable(model->rom_path) || !verified_as_configured(model)) return;
  // A relative path would point elsewhere once the program starts from another working directory.
  const std::string absolute = launcher_files::absolute_path(model->rom_path);
  if (absolute.empty() || absolute.size() > kRememberedPathChars) return;

  const char* name = rom_cfg_name(model);
  // The first write uses the configured name as it stands, with any folder in it; the second puts
  // only its file name part beside the executable.
  launcher_files::write_or_remove(name, absolute.c_str());
  lm_write_sidecar_in_dir(launcher_files::executable_dir().c_str(), launcher_files::file_name_part(name),
                          absolute.c_str());
}

// Writes the files first and then tells the host, whose callback supplies the return value.
// Without a model or a callback the result is 0.
extern "C" int lm_persist_setup_sidecars(const LauncherModel* model) {
  if (model == nullptr) return 0;
  const char* game = model->rom_path;
  const char* bios = (model->bios_used && model->settings.bios_path[0] != '\0') ? model->settings.bios_path : "";
  // Without a disc set, disc.cfg receives the same path as rom.cfg.
  const std::string disc = launcher_model::has_disc_set(model) ? disc_set_text(model) : std::string(game);

  write_three(nullptr, game, disc.c_str(), bios);
  write_three(launcher_files::executable_dir().c_str(), game, disc.c_str(), bios);
  // file_name_part points into the path it is given, so equal pointers mean there is no folder.
  // Otherwise the copy stops before the separator: "out/game.bin" gives "out".
  const std::string build_dir = launcher_files::file_name_part(model->build_output_path) == model->build_output_path
                                    ? std::string{}
                                    : std::string(model->build_output_path,
                                                  launcher_files::file_name_part(model->build_output_path) - 1);
  if (!build_dir.empty() && build_dir.size() <= kRememberedPathChars) {
    write_three(build_dir.c_str(), game, disc.c_str(), bios);
  }

  // A set of several discs goes to this callback alone; persist_game_fn is then not called. The
  // count is capped at kMaxDiscs, the size of the local array.
  if (model->disc_count > 1 && model->persist_discs_fn != nullptr) {
    const char* paths[launcher_model::kMaxDiscs] = {};
    const int count = model->disc_count < launcher_model::kMaxDiscs ? model->disc_count : launcher_model::kMaxDiscs;
    for (int i = 0; i < count; ++i) paths[i] = launcher_model::disc_effective_path(model, i);
    return model->persist_discs_fn(model->user_data, paths, count, bios);
  }
  if (model->persist_game_fn != nullptr) return model->persist_game_fn(model->user_data, game, bios);
  return 0;
}

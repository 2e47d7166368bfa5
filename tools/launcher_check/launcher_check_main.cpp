// gbavantro-launcher-check: drives the launcher core from the command line, as test instrument.
//   digest FILE...   "<crc32> <sha256> <sha1> <path>" per file, lower-case hex
//   rom FILE [BIOS]  fills a model as this program's boot glue does (Game Boy Advance profile,
//                    the built family's ROM SHA-1, the retail BIOS verifier), chooses the game
//                    and the BIOS, and prints the model's verdict one "key=value" per line.
//   ini-set FILE SECTION KEY VALUE   sets one key of an INI file, keeping its other lines
//   keybinds         opens the keyboard binding store on keybinds.ini in the working folder
//   patch ROM PATCH OUT  applies an IPS, IPS32 or BPS patch as the launcher's Play path does and
//                    writes OUT: "patched <size> <sha1>" and exit 0, or the rejection and exit 1
//                    with OUT not created.
//   window           the launcher window with the script player (launcher_check_startup.cpp)
//   startup [--bind P B CODE] [--hotkey I KEY MODS]   the model and bindings start-up road
// Remembered-path files stay in the working folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "launcher/media/ips_patch.h"
#include "launcher/stores/keybinds.h"
#include "launcher/core/launcher_files.h"
#include "launcher/stores/launcher_ini_write.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/boot/retail_bios.h"
#include "launcher/media/vantroui_digest.h"
#include "platform/atomic_file.h"
#include "runner/config/expected_digests.h"

int launcher_check_window();
int launcher_check_startup(int argc, char** argv);

namespace {

void print_hex(const std::uint8_t* bytes, int n) {
  for (int i = 0; i < n; ++i) std::printf("%02x", bytes[i]);
}

int digest(int count, char** files) {
  int status = 0;
  for (int i = 0; i < count; ++i) {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (lm_read_whole_file(files[i], &data, &size) == 0) {
      std::fprintf(stderr, "gbavantro-launcher-check: could not read %s\n", files[i]);
      status = 1;
      continue;
    }
    std::uint8_t sha256[32];
    std::uint8_t sha1[20];
    vantroui_sha256_compute(data, size, sha256);
    vantroui_sha1_compute(data, size, sha1);
    std::printf("%08x ", static_cast<unsigned>(vantroui_crc32_compute(data, size)));
    print_hex(sha256, sizeof sha256);
    std::printf(" ");
    print_hex(sha1, sizeof sha1);
    std::printf(" %s\n", files[i]);
    std::free(data);
  }
  return status;
}

// The fields the boot glue sets for this program's launcher, copied as the model's
// initialisation copies them.
void fill_as_boot_glue(LauncherModel* m, const char* const* sha1_list) {
  m->title = "GBA cartridge";
  m->region = "";
  m->system_name = "GAME BOY ADVANCE";
  m->media_noun = "ROM";
  m->profile = &kSystemProfileGba;
  m->max_players = 1;
  m->screen_kind_offered = true;
  m->bios_used = true;
  m->bios_verify_fn = gbavantro_seam::verify_retail_gba_bios;
  m->sha1_list = sha1_list;
  m->sha1_count = sha1_list[0][0] != '\0' ? 1 : 0;
  m->disc_selected = -1;
}

int rom(const char* game, const char* bios) {
  launcher_files::set_executable_dir_for_tests(std::filesystem::current_path().string());
  const char* sha1_list[] = {gbavantro::expected_digests().rom_sha1};
  auto model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();
  fill_as_boot_glue(m, sha1_list);
  launcher_model_set_rom(m, game);
  if (bios != nullptr) {
    launcher_model_request_bios_path(m, bios);
  } else {
    launcher_model_refresh_bios_status(m);
  }
  std::printf("label=%s\n", m->rom_label);
  std::printf("size=%s\n", m->rom_size_label);
  std::printf("sha1=%s\n", m->rom_sha1_hex);
  std::printf("sha1_ok=%d\n", m->sha1_ok ? 1 : 0);
  std::printf("verified=%d\n", launcher_model_rom_verified(m));
  std::printf("bios_path=%s\n", m->settings.bios_path);
  std::printf("bios_verified=%d\n", m->bios_verified ? 1 : 0);
  std::printf("bios_message=%s\n", m->bios_message);
  std::printf("can_launch=%d\n", launcher_model_can_launch(m));
  return 0;
}

int patch(const char* rom_path, const char* patch_path, const char* out_path) {
  std::uint8_t *rom_data = nullptr, *patch_data = nullptr, *image = nullptr;
  std::size_t rom_size = 0, patch_size = 0, image_size = 0;
  int status = 1;
  if (lm_read_whole_file(rom_path, &rom_data, &rom_size) == 0 ||
      lm_read_whole_file(patch_path, &patch_data, &patch_size) == 0) {
    std::printf("Could not read the source ROM or patch file.\n");
  } else if (rom_patch_apply(rom_data, rom_size, patch_data, patch_size, &image, &image_size) == 0) {
    std::printf("Patch rejected: wrong source, invalid data, or checksum failure.\n");
  } else if (std::string error; !gbavantro::platform::write_file_atomic(
                 out_path, std::span<const std::uint8_t>(image, image_size), &error)) {
    std::printf("Could not write %s: %s\n", out_path, error.c_str());
  } else {
    std::uint8_t sha1[20];
    char hex[41];
    vantroui_sha1_compute(image, image_size, sha1);
    vantroui_sha1_hex(sha1, hex);
    std::printf("patched %zu %s\n", image_size, hex);
    status = 0;
  }
  std::free(rom_data);
  std::free(patch_data);
  std::free(image);
  return status;
}

int usage() {
  std::fprintf(stderr, "usage: gbavantro-launcher-check digest FILE...\n"
                       "       gbavantro-launcher-check rom FILE [BIOS]\n"
                       "       gbavantro-launcher-check ini-set FILE SECTION KEY VALUE\n"
                       "       gbavantro-launcher-check keybinds\n"
                       "       gbavantro-launcher-check patch ROM PATCH OUT\n"
                       "       gbavantro-launcher-check window\n"
                       "       gbavantro-launcher-check startup [--bind P B CODE] [--hotkey I KEY MODS]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "digest") == 0) return digest(argc - 2, argv + 2);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "rom") == 0) return rom(argv[2], argc == 4 ? argv[3] : nullptr);
  if (argc == 6 && std::strcmp(argv[1], "ini-set") == 0) {
    launcher_ini_kv_write(argv[2], argv[3], argv[4], argv[5]);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "keybinds") == 0) {
    vantroui_keybinds_init(nullptr);
    return 0;
  }
  if (argc == 5 && std::strcmp(argv[1], "patch") == 0) return patch(argv[2], argv[3], argv[4]);
  if (argc == 2 && std::strcmp(argv[1], "window") == 0) return launcher_check_window();
  if (argc >= 2 && std::strcmp(argv[1], "startup") == 0) return launcher_check_startup(argc - 2, argv + 2);
  return usage();
}

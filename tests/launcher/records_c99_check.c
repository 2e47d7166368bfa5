/* Built as strict C99: the records and the C-callable launcher functions compile for a C host,
 * and the sizes a C compiler lays out are reported to the C++ test for comparison. */
#include <stddef.h>
#include <string.h>

#include "launcher/core/launcher_boot_timing.h"
#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/core/launcher_records.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/media/vantroui_digest.h"

#include "records_c99_check.h"

size_t c99_record_size(int which) {
  switch (which) {
    case 0: return sizeof(LauncherModel);
    case 1: return sizeof(VantroLauncherCConfig);
    case 2: return sizeof(VantroLauncherCSettings);
    case 3: return sizeof(LauncherSystemProfile);
    case 4: return sizeof(VantroLauncherCBiosVerify);
    case 5: return sizeof(LauncherPadInfo);
    case 6: return offsetof(LauncherModel, settings);
    case 7: return offsetof(LauncherModel, hotkey_rows);
    case 8: return offsetof(VantroLauncherCConfig, bios_verify);
    case 9: return offsetof(VantroLauncherCSettings, netplay_view);
    default: return 0;
  }
}

unsigned long c99_crc32_of_check_string(void) {
  static const char kCheck[] = "123456789";
  return (unsigned long)vantroui_crc32_compute(kCheck, strlen(kCheck));
}

void c99_sha1_hex_of_empty(char out[41]) {
  uint8_t digest[20];
  vantroui_sha1_compute("", 0, digest);
  vantroui_sha1_hex(digest, out);
}

/* A Game Boy Advance model as a C host would set it up: chosen by system name, one button
 * captured and stored, a label read back. */
int c99_drive_model(char label[16]) {
  static LauncherModel model; /* zero-filled, as the launcher expects */
  int limit = 0;
  model.profile = launcher_profile_for_system("game boy advance", &limit);
  model.bios_used = true;
  launcher_model_begin_capture(&model, 4);
  launcher_model_set_captured_key(&model, 29);
  launcher_model_cycle_freq(&model);
  strncpy(label, launcher_model_freq_label(&model), 15);
  label[15] = '\0';
  if (strcmp(launcher_button_name(4), "A") != 0 || strcmp(launcher_i18n_text(NULL), "") != 0) return -1;
  return limit * 1000 + model.settings.key_codes[0][4] * 10 + launcher_model_can_launch(&model);
}

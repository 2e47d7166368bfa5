// Battery-save import and clear. The chosen file is read whole before anything is written, so
// that importing "<save>.bak" swaps save and backup instead of reading a backup that was just
// overwritten; the save itself is refused. Backup, then save, each through the atomic writer and
// each only after the step before it succeeded: a failure leaves the save as it was.
#include <sys/stat.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_text.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace {

constexpr std::size_t kBackupNameChars = 600;            // "%s.bak", at most 599 characters
constexpr std::uint64_t kMaxSaveBytes = 64ull << 20;     // far above any console's save media

constexpr const char* kIntoItself = "Cannot import the save file into itself.";
constexpr const char* kReadFailed = "Could not read the chosen file.";
constexpr const char* kBackupFailed = "Could not write the backup.";
constexpr const char* kSaveFailed = "Could not write the save file.";

// Whole regular file, at most kMaxSaveBytes.
bool read_bounded(const char* path, std::vector<std::uint8_t>& out) {
  return gbavantro::platform::read_regular_file(path, kMaxSaveBytes, &out, nullptr);
}

bool same_file(const char* a, const char* b) {
  struct stat sa {}, sb {};
  return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool save_exists(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

bool backup_name(const char* save, std::string& out) {
  char buffer[kBackupNameChars];
  const int n = std::snprintf(buffer, sizeof buffer, "%s.bak", save);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;  // a cut name could be the save
  out = buffer;
  return true;
}

int fail(LauncherModel* m, const char* why) {
  launcher_text::copy(m->save_error, why);
  return 0;
}

// Copies the current save to the backup name; true when there is no save to keep.
bool keep_backup(LauncherModel* m, const std::string& backup) {
  if (!save_exists(m->save_path)) return true;
  std::vector<std::uint8_t> current;
  if (!read_bounded(m->save_path, current)) return false;
  return gbavantro::platform::write_file_atomic(backup, current, nullptr);
}

}  // namespace

extern "C" int launcher_model_import_sram(LauncherModel* model, const char* path) {
  if (model == nullptr) return 0;
  model->save_error[0] = '\0';
  if (launcher_text::empty(model->save_path) || launcher_text::empty(path)) return 0;
  std::string backup;
  if (!backup_name(model->save_path, backup)) return fail(model, kBackupFailed);
  if (same_file(path, model->save_path)) return fail(model, kIntoItself);
  std::vector<std::uint8_t> chosen;
  if (!read_bounded(path, chosen)) return fail(model, kReadFailed);
  if (!keep_backup(model, backup)) return fail(model, kBackupFailed);
  if (!gbavantro::platform::write_file_atomic(model->save_path, chosen, nullptr)) return fail(model, kSaveFailed);
  return 1;
}

extern "C" int launcher_model_clear_sram(LauncherModel* model) {
  if (model == nullptr) return 0;
  model->save_error[0] = '\0';
  if (launcher_text::empty(model->save_path)) return 0;
  if (!save_exists(model->save_path)) return 1;
  std::string backup;
  if (!backup_name(model->save_path, backup) || !keep_backup(model, backup)) return fail(model, kBackupFailed);
  if (std::remove(model->save_path) != 0) return fail(model, kSaveFailed);
  return 1;
}

extern "C" void launcher_model_set_audio_device(LauncherModel* model, const char* name) {
  if (model == nullptr) return;
  launcher_text::copy(model->settings.audio_device, name);
}

extern "C" const char* launcher_model_audio_device_label(LauncherModel* model) {
  if (model == nullptr) return "";
  if (model->settings.audio_device[0] == '\0') return "(system default)";
  return model->settings.audio_device;
}

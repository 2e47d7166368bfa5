// Patch box operations and the Play path. The patched image is never written over the ROM: it
// goes to "<cache>/<rom sha1>-<patch sha1><ext>" through the atomic writer, so an earlier cache
// file stays whole until the new one is complete.
#include "launcher/media/launcher_rom_patch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "launcher/media/ips_patch.h"
#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_text.h"
#include "launcher/media/vantroui_digest.h"
#include "platform/atomic_file.h"
#include "platform/printable_text.h"

namespace {

// Limit for the cache path including its terminating zero: cache_name() refuses 512 characters or
// more.
constexpr std::size_t kPathChars = 512;
constexpr std::size_t kMsu1NameChars = 600;
constexpr std::size_t kMaxExtensionChars = 12;  // ".xxx" shorter than 13 characters
constexpr const char* kDefaultExtension = ".rom";

constexpr const char* kNotVerified = "The source ROM must verify before applying a patch.";
constexpr const char* kUnavailable = "Patch file or cache directory is unavailable.";
constexpr const char* kReadFailed = "Could not read the source ROM or patch file.";
constexpr const char* kRejected = "Patch rejected: wrong source, invalid data, or checksum failure.";
constexpr const char* kOtherRelease = "This executable was built for a different patch release.";
constexpr const char* kCacheTooLong = "The patched-ROM cache path is too long.";
constexpr const char* kCacheWriteFailed = "Could not write the patched-ROM cache.";
constexpr const char* kPrepared = "Patch prepared and checksum-verified.";

// Frees malloc'd buffers of the file reader and the appliers.
struct Buffer {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  // Also covers buffers that were never filled, since free accepts null. This is what lets the
  // functions below return early at any step.
  ~Buffer() { std::free(data); }
  std::span<const std::uint8_t> span() const { return {data, size}; }
};

// At least one expected digest must exist, and each kind that is present must have matched; a ROM
// with a good CRC but a failed SHA-1 is refused. The ROM's SHA-1 text is required too, because
// cache_name() builds the file name from it.
bool rom_verified_for_patch(const LauncherModel* m) {
  const bool any_digest = m->has_crc32 != 0 || m->sha256_count != 0 || m->sha1_count != 0;
  return m->rom_chosen && any_digest && (m->has_crc32 == 0 || m->crc_ok) && (m->sha256_count == 0 || m->sha256_ok) &&
         (m->sha1_count == 0 || m->sha1_ok) && m->rom_sha1_hex[0] != '\0';
}

// Searches only the file name, so a dot in a folder name is not taken for an extension. "game.sfc"
// gives ".sfc"; no dot, or an extension of more than 12 characters, gives ".rom".
const char* rom_extension(const char* rom_path) {
  const char* dot = std::strrchr(launcher_files::file_name_part(rom_path), '.');
  return dot != nullptr && std::strlen(dot) <= kMaxExtensionChars ? dot : kDefaultExtension;
}

// The name depends on both digests, so a different ROM or patch gets a different file, while the
// same pair rewrites its own. A separator is added only if the directory lacks one. Returns false
// when the path is too long, with out already filled.
bool cache_name(const LauncherModel* m, const char* patch_sha1, std::string& out) {
  const char* dir = m->patch_cache_dir;
  const std::size_t n = std::strlen(dir);
  const bool has_separator = n > 0 && (dir[n - 1] == '/' || dir[n - 1] == '\\');
  out = std::string(dir) + (has_separator ? "" : "/") + m->rom_sha1_hex + "-" + patch_sha1 + rom_extension(m->rom_path);
  return out.size() < kPathChars;
}

// out takes 40 hex characters and the terminating zero.
void sha1_text(std::span<const std::uint8_t> bytes, char out[41]) {
  std::uint8_t digest[20];
  vantroui_sha1_compute(bytes.data(), bytes.size(), digest);
  vantroui_sha1_hex(digest, out);
}

// Returns the 0 that launcher_model_prepare_rom_patch() reports, so each refusal sets its reason
// and leaves in one statement.
int refuse(LauncherModel* m, const char* why) {
  launcher_text::copy(m->patch_status, why);
  return 0;
}

}  // namespace

extern "C" {

void launcher_model_set_rom_patch(LauncherModel* model, const char* path) {
  if (model == nullptr || !model->rom_patch_offered) return;
  launcher_text::copy(model->settings.rom_patch_path, path);
  // These describe the result of the earlier patch and would be stale for the new path.
  model->effective_rom_path[0] = model->patched_sha1_hex[0] = model->patch_status[0] = '\0';
  model->settings.rom_patch_enabled = launcher_text::empty(path) ? 0 : 1;
}

// Works even when no patch is offered, unlike set and toggle, so leftover settings can still be
// removed.
void launcher_model_clear_rom_patch(LauncherModel* model) {
  if (model == nullptr) return;
  VantroLauncherCSettings& s = model->settings;
  s.rom_patch_enabled = 0;
  s.rom_patch_path[0] = s.rom_patch_source[0] = s.patched_rom_sha1[0] = s.patched_rom_crc32[0] = '\0';
  model->effective_rom_path[0] = model->patched_sha1_hex[0] = model->patch_status[0] = '\0';
}

void launcher_model_toggle_rom_patch(LauncherModel* model) {
  if (model == nullptr || !model->rom_patch_offered) return;
  // A patch cannot be enabled without a path; the flag is forced off in case it was set.
  if (model->settings.rom_patch_path[0] == '\0') {
    model->settings.rom_patch_enabled = 0;
    launcher_text::copy(model->patch_status, "Select a patch file first.");
    return;
  }
  // Dropped in both directions: after switching on, launcher_model_prepare_rom_patch() must fill
  // them again.
  model->effective_rom_path[0] = model->patched_sha1_hex[0] = '\0';
  model->settings.rom_patch_enabled = model->settings.rom_patch_enabled == 0 ? 1 : 0;
}

// Runs its checks from cheap to costly, then patches in memory, compares the digest, writes the
// cache, and only then sets effective_rom_path. A null model returns 1, as there is no patch to
// hold up the start.
int launcher_model_prepare_rom_patch(LauncherModel* model) {
  if (model == nullptr) return 1;
  VantroLauncherCSettings& s = model->settings;
  // Without a patch the source is the plain ROM, and the digests of any earlier patched image are
  // removed from the settings.
  if (!model->rom_patch_offered || s.rom_patch_enabled == 0) {
    model->effective_rom_path[0] = model->patched_sha1_hex[0] = '\0';
    launcher_text::copy(s.rom_patch_source, model->rom_path);
    s.patched_rom_sha1[0] = s.patched_rom_crc32[0] = '\0';
    return 1;
  }
  if (!rom_verified_for_patch(model)) return refuse(model, kNotVerified);
  if (s.rom_patch_path[0] == '\0' || launcher_text::empty(model->patch_cache_dir)) return refuse(model, kUnavailable);
  Buffer rom, patch;
  if (lm_read_whole_file(model->rom_path, &rom.data, &rom.size) == 0 ||
      lm_read_whole_file(s.rom_patch_path, &patch.data, &patch.size) == 0) {
    return refuse(model, kReadFailed);
  }
  Buffer image;
  // Accepts IPS, IPS32 and BPS, chosen by the patch's own magic and not by its file name.
  if (rom_patch_apply(rom.data, rom.size, patch.data, patch.size, &image.data, &image.size) == 0) {
    return refuse(model, kRejected);
  }
  char patch_sha1[41], image_sha1[41];
  sha1_text(patch.span(), patch_sha1);
  sha1_text(image.span(), image_sha1);
  // The comparison is exact text and sha1_text() writes lower case, so the expected digest must be
  // lower-case hex. An empty one skips the check.
  if (!launcher_text::empty(model->patch_expected_sha1) && std::strcmp(model->patch_expected_sha1, image_sha1) != 0) {
    return refuse(model, kOtherRelease);
  }
  // Padded to eight digits: 0x1a2b is stored as "00001a2b".
  launcher_text::format(s.patched_rom_crc32, sizeof s.patched_rom_crc32, "%08x",
                        vantroui_crc32_compute(image.data, image.size));
  std::string name;
  if (!cache_name(model, patch_sha1, name)) return refuse(model, kCacheTooLong);
  // The model must not point at the cache file before this succeeds, so the paths and SHA-1 texts
  // are set after it.
  if (!gbavantro::platform::write_file_atomic(name, image.span(), nullptr)) return refuse(model, kCacheWriteFailed);
  launcher_text::copy(model->effective_rom_path, name.c_str());
  launcher_text::copy(model->patched_sha1_hex, image_sha1);
  launcher_text::copy(s.patched_rom_sha1, image_sha1);
  launcher_text::copy(s.rom_patch_source, model->rom_path);
  launcher_text::copy(model->patch_status, kPrepared);
  return 1;
}

// Marks the step as done although nothing is written: the flag means the offer was answered, not
// that a patched ROM exists.
void launcher_model_skip_msu1_patch(LauncherModel* model) {
  if (model == nullptr || !model->msu1_prompt_open) return;
  model->msu1_prompt_open = false;
  model->msu1_patch_done = true;
}

// Failures return without changing the model, so the prompt stays open and the offer can be tried
// again or skipped.
void launcher_model_apply_msu1_patch(LauncherModel* model) {
  if (model == nullptr || !model->msu1_prompt_open || !model->rom_chosen || launcher_text::empty(model->msu1_patch_path)) {
    return;
  }
  Buffer rom, patch;
  if (lm_read_whole_file(model->rom_path, &rom.data, &rom.size) == 0 ||
      lm_read_whole_file(model->msu1_patch_path, &patch.data, &patch.size) == 0) {
    return;
  }
  Buffer image;
  // Calls the IPS applier directly, so a BPS file is refused here.
  if (ips_apply(rom.data, rom.size, patch.data, patch.size, &image.data, &image.size) == 0) {
    std::fprintf(stderr, "launcher: IPS patch failed (%s)\n",
                 gbavantro::platform::printable(model->msu1_patch_path).c_str());
    return;
  }
  // game.sfc -> game.msu1.sfc in the same folder.
  const char* rom_path = model->rom_path;
  const char* name = launcher_files::file_name_part(rom_path);
  const char* dot = std::strrchr(name, '.');
  // These lengths are the precisions in the format below, which takes them as int. For
  // "roms/game.sfc", folder is 5 and stem is 4, giving "roms/" + "game" + ".msu1" + ".sfc"; a name
  // without a dot ends in ".msu1".
  const int folder = static_cast<int>(name - rom_path);
  const int stem = static_cast<int>(dot != nullptr ? dot - name : static_cast<std::ptrdiff_t>(std::strlen(name)));
  char out_path[kMsu1NameChars];
  const int n = std::snprintf(out_path, sizeof out_path, "%.*s%.*s.msu1%s", folder, rom_path, stem, name,
                              dot != nullptr ? dot : "");
  // A cut name could be any file, the ROM itself among them: refuse it.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof out_path ||
      !gbavantro::platform::write_file_atomic(out_path, image.span(), nullptr)) {
    std::fprintf(stderr, "launcher: cannot write %s\n", gbavantro::platform::printable(out_path).c_str());
    return;
  }
  std::fprintf(stderr, "launcher: wrote MSU-1 patched ROM: %s\n", gbavantro::platform::printable(out_path).c_str());
  // Set before launcher_model_set_rom(), so that call already sees the patch as done when it
  // switches to the new file.
  model->msu1_patch_done = true;
  launcher_model_set_rom(model, out_path);
}

}  // extern "C"

// Choosing and identifying the game file: label, size, copier or iNES header, digests against
// the host's lists. Every change of the path derives every dependent field anew.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_model_internal.h"
#include "launcher/core/launcher_text.h"
#include "launcher/media/vantroui_digest.h"

namespace {

constexpr const char* kSbiMessage = "Select a supported disc first, then select its matching SBI file.";
constexpr const char* kPathTooLong = "The chosen path is too long.";
constexpr const char* kNoSize = "--";
constexpr std::uint64_t kBytesPerMb = 1u << 20;
constexpr int kBitsPerMbitShift = 17;          // bytes >> 17 = megabits
constexpr std::uint64_t kCopierHeader = 512;   // copier header: size % 1024 == 512
constexpr std::uint64_t kCopierGranule = 1024;
constexpr std::uint64_t kInesHeader = 16;
constexpr unsigned char kInesMagic[4] = {'N', 'E', 'S', 0x1A};
constexpr std::size_t kSha1HexChars = 40;
constexpr std::size_t kSbiOutChars = 512;

// Same test as ends_in_sbi in the disc slots: null counts as empty, and the length check keeps the
// pointer inside the string.
bool is_sbi(const char* path) {
  const std::size_t n = path != nullptr ? std::strlen(path) : 0;
  return n > 3 && launcher_text::equal_ignoring_case(path + n - 4, ".sbi");
}

// Returns how many leading bytes the digests leave out. A file of 524800 bytes is 512 * 1024 +
// 512, so 512 are skipped; an iNES file of 40976 bytes skips 16. The magic is tested first, so it
// wins when the size also fits a copier header.
std::uint64_t header_skip(const std::uint8_t* data, std::uint64_t size) {
  const bool copier_size = size % kCopierGranule == kCopierHeader;
  if ((size > kInesHeader || copier_size) && size >= sizeof kInesMagic &&
      std::memcmp(data, kInesMagic, sizeof kInesMagic) == 0) {
    return kInesHeader;
  }
  return copier_size ? kCopierHeader : 0;
}

// Null entries and those not exactly 40 characters long are passed over; hex digits match in
// either case.
bool sha1_listed(const LauncherModel* m, const char* hex) {
  for (std::size_t i = 0; i < m->sha1_count; ++i) {
    const char* entry = m->sha1_list[i];
    if (entry != nullptr && std::strlen(entry) == kSha1HexChars && launcher_text::equal_ignoring_case(entry, hex)) {
      return true;
    }
  }
  return false;
}

// Reads the whole file (at most the identification cap) and compares its digests.
void identify(LauncherModel* m, std::FILE* file, std::uint64_t size) {
  // Every early return leaves the match flags false, as choose_game set them, so the game counts
  // as unverified.
  if (size > kLauncherMaxWholeFile) return;
  // The nothrow form turns a failed allocation into an unidentified game, not an exception that
  // would leave through the C interface.
  std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[size]);
  if (!data || std::fread(data.get(), 1, size, file) != size) return;
  const std::uint64_t skip = header_skip(data.get(), size);
  const std::uint8_t* body = data.get() + skip;
  const std::uint64_t length = size - skip;

  // The digests cover the body without its header, so a dump with a header and one without match
  // the same entry.
  m->crc_ok = m->has_crc32 != 0 && vantroui_crc32_compute(body, length) == m->expected_crc32;
  std::uint8_t sha256[32];
  vantroui_sha256_compute(body, length, sha256);
  for (std::size_t i = 0; m->sha256_list != nullptr && i < m->sha256_count; ++i) {
    if (std::memcmp(m->sha256_list[i], sha256, sizeof sha256) == 0) m->sha256_ok = true;
  }
  // SHA-1 is computed only when the host lists some; otherwise rom_sha1_hex stays empty.
  if (m->sha1_list != nullptr && m->sha1_count > 0) {
    std::uint8_t sha1[20];
    vantroui_sha1_compute(body, length, sha1);
    vantroui_sha1_hex(sha1, m->rom_sha1_hex);
    m->sha1_ok = sha1_listed(m, m->rom_sha1_hex);
  }
}

// Fills the size label and, for cartridges, the digest results. The label stays empty for a file
// that is empty or cannot be opened, and choose_game then puts "--" there.
void measure(LauncherModel* m) {
  std::FILE* file = launcher_files::open_regular_stream(m->rom_path);
  if (file == nullptr) return;
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(m->rom_path, ec);
  if (!ec && size > 0) {
    // 4194304 bytes read as "4.00 MB (32 Mbit)".
    launcher_text::format(m->rom_size_label, sizeof m->rom_size_label, "%.2f MB (%lld Mbit)", static_cast<double>(size) / kBytesPerMb,
                          static_cast<long long>(size >> kBitsPerMbitShift));
    // A model without a profile is treated as a cartridge host. Disc images are not read whole;
    // identify_disc handles them.
    if (m->profile == nullptr || m->profile->disc_media == 0) identify(m, file, size);
  }
  std::fclose(file);
}

// Ties the chosen path to a disc slot: a matching slot becomes the selected one, otherwise the
// selected slot takes the path as its override.
void select_disc_slot(LauncherModel* m, const char* path) {
  if (m->disc_count < 1) {
    m->disc_selected = -1;
    m->settings.disc_number = 0;
    return;
  }
  // Must come before the lookup, because the fallback below indexes disc_paths with this value.
  if (m->disc_selected < 0 || m->disc_selected >= m->disc_count) m->disc_selected = 0;
  if (m->rom_chosen) {
    char stem[128];
    char slot_stem[128];
    lm_path_stem(path, stem);
    int found = -1;
    for (int i = 0; i < m->disc_count && found < 0 && m->discs != nullptr; ++i) {
      const char* slot = launcher_model::disc_effective_path(m, i);
      if (slot[0] == '\0') continue;
      // The same file name in another folder or format also matches: "/b/game disc 2.chd" selects
      // the slot holding "/a/Game Disc 2.cue". That slot keeps its own path. An empty stem never
      // matches.
      if (std::strcmp(slot, path) == 0 || (lm_path_stem(slot, slot_stem) > 0 && std::strcmp(slot_stem, stem) == 0)) {
        found = i;
      }
    }
    if (found >= 0) {
      m->disc_selected = found;
    } else {
      launcher_text::copy(m->disc_paths[m->disc_selected], path);
    }
  }
  m->settings.disc_number = m->discs != nullptr ? launcher_model_disc_number(m, m->disc_selected) : 0;
}

// Needs a profile; choose_game checks for one before calling.
void identify_disc(LauncherModel* m) {
  // The built-in identity belongs to the one disc title a disc-based host serves; no host of
  // this program is one, so this code stands in for it.
  constexpr const char* kBuiltInSerial = "NONE-00000";
  constexpr const char* kDefaultRegion = "NTSC-U";
  // Old results are cleared first, so with no game chosen none of the previous disc's identity
  // remains.
  std::memset(m->disc_serial, 0, sizeof m->disc_serial);
  std::memset(m->disc_region, 0, sizeof m->disc_region);
  m->disc_identified = false;
  m->disc_status = m->disc_info_a = m->disc_info_b = m->disc_info_c = 0;
  m->disc_title[0] = m->disc_message[0] = '\0';
  if (!m->rom_chosen) return;
  VantroLauncherCDiscIdentity id{};
  // A function set on the model takes precedence over the profile's.
  VantroLauncherIdentifyDiscFn fn = m->identify_disc_fn != nullptr ? m->identify_disc_fn : m->profile->identify_disc;
  if (fn != nullptr && fn(m->rom_path, &id) != 0) {
    launcher_text::copy(m->disc_serial, id.serial);
    launcher_text::copy(m->disc_region, id.region);
    m->disc_identified = id.identified != 0;
    m->disc_status = id.status;
    m->disc_info_a = id.info_a;
    m->disc_info_b = id.info_b;
    launcher_text::copy(m->disc_title, id.title);
    launcher_text::copy(m->disc_message, id.message);
    m->disc_info_c = id.info_c;
    return;
  }
  launcher_text::copy(m->disc_serial, kBuiltInSerial);
  launcher_text::copy(m->disc_region, launcher_text::empty(m->region) ? kDefaultRegion : m->region);
  m->disc_identified = true;
  m->disc_status = 1;
}

// Every choice passes through here, the empty one included, which unloads the game. The old
// results are cleared first, then the file is measured, the disc slot settled, the disc
// identified, and last the MSU-1 prompt decided. Returns 1 when that prompt is open.
int choose_game(LauncherModel* m, const char* path) {
  if (path == nullptr) path = "";
  m->job_error[0] = '\0';
  // A path as long as the buffer is refused too, since the NUL needs a place.
  if (std::strlen(path) >= sizeof m->rom_path) {
    // Never open or remember a cut path: it would name some other file.
    launcher_text::copy(m->job_error, kPathTooLong);
    // The choice goes on as an empty one, so the earlier game is dropped and does not stay under
    // the error message.
    path = "";
  }
  m->rom_chosen = path[0] != '\0';
  launcher_text::copy(m->rom_path, path);
  // The patched path and its digest belong to the previous game and would otherwise be returned
  // for the new one.
  m->rom_sha1_hex[0] = m->effective_rom_path[0] = m->patched_sha1_hex[0] = '\0';
  launcher_text::copy(m->rom_label, m->rom_chosen ? launcher_files::file_name_part(path) : "(none)");
  m->crc_ok = m->sha256_ok = m->sha1_ok = false;
  m->rom_size_label[0] = '\0';
  if (m->rom_chosen) measure(m);
  if (m->rom_size_label[0] == '\0') launcher_text::copy(m->rom_size_label, kNoSize);

  select_disc_slot(m, path);
  if (m->profile != nullptr && m->profile->disc_media != 0) identify_disc(m);
  // Depends on crc_ok, so it must follow measure: the prompt opens only for a game whose CRC-32
  // matched and whose patch is not yet done.
  m->msu1_prompt_open = m->msu1_offered && !launcher_text::empty(m->msu1_patch_path) && m->rom_chosen &&
                        m->crc_ok && !m->msu1_patch_done;
  return m->msu1_prompt_open ? 1 : 0;
}

}  // namespace

// An SBI path leaves the chosen game in place until the host has answered with a new path. On
// failure the result is the unchanged state of the prompt.
extern "C" int launcher_model_set_rom(LauncherModel* model, const char* path) {
  if (model == nullptr) return 0;
  if (!is_sbi(path)) return choose_game(model, path);
  // A subchannel file for the current disc, not a game.
  model->job_error[0] = '\0';
  if (!model->rom_chosen || model->apply_sbi_fn == nullptr) {
    launcher_text::copy(model->job_error, kSbiMessage);
    return model->msu1_prompt_open ? 1 : 0;
  }
  char out[kSbiOutChars] = {};
  if (model->apply_sbi_fn(model->rom_path, path, out, static_cast<int>(sizeof out), model->job_error,
                          static_cast<int>(sizeof model->job_error)) == 0) {
    return model->msu1_prompt_open ? 1 : 0;
  }
  // Ends the string even if the host filled the whole buffer.
  out[sizeof out - 1] = '\0';
  // The host's answer is the game; it is never taken as another SBI file (no loop).
  return choose_game(model, out);
}

extern "C" const char* launcher_model_rom_path(LauncherModel* model) { return model != nullptr ? model->rom_path : ""; }

// The patched file once there is one, else the chosen path. choose_game empties the patched path,
// so a new game starts with its own.
extern "C" const char* launcher_model_effective_rom_path(LauncherModel* model) {
  if (model == nullptr) return "";
  return model->effective_rom_path[0] != '\0' ? model->effective_rom_path : model->rom_path;
}

// Each kind of digest the host supplies must match, and kinds it does not supply are ignored. A
// matching CRC-32 with a failed SHA-256 list gives 0, and so does a host that supplies none at
// all, since nothing was checked.
extern "C" int launcher_model_rom_verified(const LauncherModel* m) {
  if (m == nullptr || !m->rom_chosen) return 0;
  const bool has_sha256 = m->sha256_list != nullptr && m->sha256_count > 0;
  const bool has_sha1 = m->sha1_list != nullptr && m->sha1_count > 0;
  if (m->has_crc32 == 0 && !has_sha256 && !has_sha1) return 0;
  if ((m->has_crc32 != 0 && !m->crc_ok) || (has_sha256 && !m->sha256_ok)) return 0;
  return has_sha1 ? (m->sha1_ok ? 1 : 0) : 1;
}

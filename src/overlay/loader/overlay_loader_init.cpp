// Start-up of the overlay loader: the switches, the cache folder, the BIOS copy, the callback
// table, warm loading of overlays compiled by earlier runs, and the compile worker.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "gba/cart/gba_bios.h"
#include "overlay/compile/overlay_digest.h"
#include "overlay/loader/overlay_loader.h"
#include "overlay/loader/overlay_loader_state.h"
#include "platform/env_switch.h"

namespace gbavantro {
namespace overlay_state {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultCacheBase = "vantro_cache";
constexpr const char* kPlatformFolder = "linux-x64";
constexpr const char* kAbiFolder = "abi5-ram3";

// "%08X_%08X_%c.so": entry, CRC, mode letter.
constexpr std::size_t kLibraryNameLength = 22;
constexpr std::size_t kCrcSeparator = 8;
constexpr std::size_t kModeSeparator = 17;
constexpr std::size_t kModeLetter = 18;
constexpr std::size_t kSuffixAt = 19;
constexpr const char* kLibrarySuffix = ".so";
constexpr int kHexBase = 16;
constexpr std::size_t kPcDigits = 8;

// The key a cached library's file name stands for; false for any other name.
bool parse_library_name(const std::string& name, std::uint32_t* pc, bool* thumb) {
  if (name.size() != kLibraryNameLength || name.compare(kSuffixAt, std::string::npos, kLibrarySuffix) != 0) {
    return false;
  }
  if (name[kCrcSeparator] != '_' || name[kModeSeparator] != '_') return false;
  const char mode = name[kModeLetter];
  if (mode != 'a' && mode != 't') return false;
  // Reading stops at the first character that is not a hex digit; the CRC is not read.
  *pc = static_cast<std::uint32_t>(std::strtoul(name.substr(0, kPcDigits).c_str(), nullptr, kHexBase));
  *thumb = mode == 't';
  return true;
}

int warm_load_cache_dir(const std::string& dir, HealBackend backend, std::unordered_set<std::uint64_t>& seen) {
  std::error_code ec;
  if (!fs::exists(dir, ec)) return 0;
  int installed = 0;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec)) continue;
    std::uint32_t pc = 0;
    bool thumb = false;
    if (!parse_library_name(it->path().filename().string(), &pc, &thumb)) continue;
    const std::uint64_t key = overlay_key(pc, thumb);
    // The gcc folder comes first: any name it holds for a key masks the tcc folder's.
    if (!seen.insert(key).second) continue;
    OverlayWorkItem item;
    item.pc = pc & ~1u;
    item.thumb = thumb;
    // Overlays of RAM code are never warm loaded: the code there may be different now.
    if (!borrowed_image_for(item.pc, &item)) continue;
    OverlayCompiled compiled;
    if (!overlay_compile_one(item, dir, &g_callbacks, false, backend, &compiled, nullptr)) continue;
    std::lock_guard<std::mutex> lock(s_state_mtx);
    install_healed(key, compiled);
    ++installed;
  }
  return installed;
}

void copy_bios(const gba::GbaBios* bios) {
  s_bios_bytes.clear();
  if (bios == nullptr || !bios->loaded) return;
  s_bios_bytes.resize(gba::kBiosImageSize);
  for (std::uint32_t i = 0; i < gba::kBiosImageSize; ++i) s_bios_bytes[i] = static_cast<std::uint8_t>(bios->read8(i));
}

}  // namespace

std::string cache_dir_for(HealBackend backend) {
  return (fs::path(s_cache_base) / heal_backend_name(backend) / kPlatformFolder / kAbiFolder).string();
}

}  // namespace overlay_state

using namespace overlay_state;

void overlay_loader_init(const std::string& cache_base, const std::string& rom_sha1, const gba::GbaBios* bios) {
  // Once per process: a second start while the worker runs would orphan it.
  if (s_worker.joinable()) return;
  if (env::is_on("GBAVANTRO_STRICT_STATIC", env::Rule::kOnWhenSet)) {
    s_active.store(false);
    std::printf("strict_static=ENABLED self_heal_recompile=DISABLED cache_load=DISABLED interpreter_bridge=ABORT\n");
    std::fflush(stdout);
    return;
  }
  // Only these exact words turn overlays off; "OFF", "False" or "00" turn them on.
  const auto recompile = env::value("GBAVANTRO_SELFHEAL_RECOMPILE");
  const bool unset = !recompile || recompile->empty();
  const bool off_by_user = !unset && (*recompile == "0" || *recompile == "false" || *recompile == "off");
  if (unset || off_by_user) {
    s_active.store(false);
    std::printf("self_heal_recompile=DISABLED (%s - pure Stage-1 interpreter bridge this session)\n",
                off_by_user ? "GBAVANTRO_SELFHEAL_RECOMPILE=0" : "build default");
    std::fflush(stdout);
    return;
  }

  const auto heal_cache = env::value("GBAVANTRO_HEAL_CACHE");
  const std::string base = heal_cache && !heal_cache->empty() ? *heal_cache
                           : !cache_base.empty()             ? cache_base
                                                             : kDefaultCacheBase;
  s_cache_base = (fs::path(base) / rom_sha1).string();
  s_backend = choose_heal_backend();
  s_active_cache_dir = cache_dir_for(s_backend);
  overlay_make_private_dirs(s_active_cache_dir);
  copy_bios(bios);
  fill_overlay_callbacks(&g_callbacks);
  s_active.store(true);
  s_ever_active.store(true);

  std::unordered_set<std::uint64_t> seen;
  int warm_loaded = warm_load_cache_dir(cache_dir_for(HealBackend::gcc), HealBackend::gcc, seen);
  warm_loaded += warm_load_cache_dir(cache_dir_for(HealBackend::tcc), HealBackend::tcc, seen);

  s_stop.store(false);
  s_worker = std::thread(worker_main);
  std::printf("self_heal_recompile=ENABLED backend=%s cache=\"%s\" warm_loaded=%d\n", heal_backend_name(s_backend),
              s_active_cache_dir.c_str(), warm_loaded);
  std::fflush(stdout);
}

}  // namespace gbavantro

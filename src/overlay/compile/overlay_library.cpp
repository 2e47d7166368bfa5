// Loading one overlay library: dlopen by absolute path with local binding (an overlay binds to
// nothing but itself), the interface version, the callback table, the entry of its function.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "overlay/compile/overlay_compile.h"
#include "overlay/compile/overlay_emit.h"

namespace gbavantro {
namespace {

// "func_" and eight hex digits need 14 bytes with the terminator.
constexpr std::size_t kEntryNameBuffer = 24;

using AbiFn = std::uint32_t (*)(void);
using InitFn = void (*)(const GbaOverlayCallbacks*);

void set_error(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

}  // namespace

// Every failure after dlopen closes the handle, and *module and *fn are written only on success.
// The caller then owns the open handle.
bool load_and_resolve(const std::string& library_path, std::uint32_t pc, const GbaOverlayCallbacks* callbacks,
                      void** module, OverlayEntry* fn, std::string* error) {
  std::error_code ec;
  // dlopen searches the system's library folders for a name without a slash; an absolute path
  // rules that out.
  const std::string path = std::filesystem::absolute(library_path, ec).string();
  // RTLD_NOW binds all symbols at once, so an unresolved function fails here and not in the middle
  // of a run.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    set_error(error, "dlopen(" + path + ") failed: " + (why != nullptr ? why : "unknown error"));
    return false;
  }
  const auto abi = reinterpret_cast<AbiFn>(::dlsym(handle, "overlay_abi"));
  // A library without overlay_abi counts as version 0, which never equals the current 6.
  const std::uint32_t version = abi != nullptr ? abi() : 0;
  if (version != kOverlayAbiVersion) {
    set_error(error, "ABI mismatch in " + path + " (dll=" + std::to_string(version) +
                         " runtime=" + std::to_string(kOverlayAbiVersion) +
                         ") \xE2\x80\x94 rejecting + deleting stale cache entry");
    ::dlclose(handle);
    std::filesystem::remove(path, ec);
    // The sidecar describes the library just deleted, so it goes too.
    std::filesystem::remove(path + ".digest", ec);
    return false;
  }
  const auto init = reinterpret_cast<InitFn>(::dlsym(handle, "overlay_init"));
  if (init == nullptr) {
    set_error(error, "no overlay_init in " + path);
    ::dlclose(handle);
    return false;
  }
  // The overlay keeps this pointer in g_ovl, which starts out null. It must therefore be set
  // before the entry runs, and the table must outlive the module.
  init(callbacks);
  char entry_name[kEntryNameBuffer];
  // The name must match the emitter's format exactly: pc 0x08000100 gives "func_08000100".
  std::snprintf(entry_name, sizeof entry_name, "func_%08X", pc);
  const auto entry = reinterpret_cast<OverlayEntry>(::dlsym(handle, entry_name));
  if (entry == nullptr) {
    set_error(error, std::string("no ") + entry_name + " export in " + path);
    ::dlclose(handle);
    return false;
  }
  *module = handle;
  *fn = entry;
  return true;
}

}  // namespace gbavantro

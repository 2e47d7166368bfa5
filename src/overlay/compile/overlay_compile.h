// The overlay compiler driver: one compile request of the loader to one loaded overlay. It has
// the function emitted, names it after its address, CRC and instruction set, reuses a verified
// library of that name from the cache, or compiles one with tcc or g++ in a private build folder
// and moves it into the cache with its digest sidecar.
//
// Files of one function in a backend's cache folder share the stem "%08X_%08X_%c" (entry, CRC-32
// of its bytes, 'a' or 't'): <stem>.c, <stem>.log, <stem>.so and <stem>.so.digest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "overlay/compile/overlay_toolchain.h"

extern "C" {
struct GbaOverlayCallbacks;
}

namespace gbavantro {

// A compile request. A RAM request carries its own copy of the region (image_copy), which then
// takes the place of the borrowed image.
struct OverlayWorkItem {
  std::uint32_t pc = 0;  // bit 0 clear
  bool thumb = false;
  const std::uint8_t* image = nullptr;
  std::uint64_t image_size = 0;
  std::uint32_t base = 0;
  std::vector<std::uint8_t> image_copy;
};

using OverlayEntry = void (*)(void);

// One loaded overlay.
struct OverlayCompiled {
  std::uint32_t pc = 0;
  bool thumb = false;
  std::uint32_t crc = 0;  // CRC-32 of the function's bytes
  std::uint32_t end = 0;  // one past the function's last byte
  void* module = nullptr;
  OverlayEntry fn = nullptr;
};

// Produces a loaded overlay for the item in cache_dir (<base>/<rom sha1>/<backend>/linux-x64/
// abi5-ram3). With allow_compile false it only loads a verified cached library. On failure the
// result is untouched and *error (when not null) says why.
bool overlay_compile_one(const OverlayWorkItem& item, const std::string& cache_dir,
                         const GbaOverlayCallbacks* callbacks, bool allow_compile, HealBackend backend,
                         OverlayCompiled* out, std::string* error);

// Loads one library, checks its interface version (a library of another version is deleted),
// hands it the table and resolves the entry of pc.
bool load_and_resolve(const std::string& library_path, std::uint32_t pc, const GbaOverlayCallbacks* callbacks,
                      void** module, OverlayEntry* fn, std::string* error);

// The private build folders this process made (one per cache folder it compiled into) are
// removed here; the loader calls it once at shutdown.
void overlay_remove_build_folders();

}  // namespace gbavantro

// The game runner's whole-file readers: the ROM image and the battery save.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbavantro {

inline constexpr std::uint64_t kMinRomSize = 192;       // the cartridge header
inline constexpr std::uint64_t kMaxRomSize = 64u << 20;  // the largest cartridge address space

// Reads a whole regular file (never blocking on a FIFO or device). Errors: "could not open
// <path>: <reason>", "could not read <path>: <reason>".
bool read_file(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error);

// Same, but the size is checked before anything is read: a file outside 192 bytes..64 MiB is
// refused with "invalid ROM size: <n> bytes" without being read.
bool read_rom_image(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error);

// The size of the regular file at path, without reading it; false with "could not open
// <path>: <reason>" or "could not read <path>: <reason>".
bool file_size(const std::string& path, std::uint64_t* size, std::string* error);

}  // namespace gbavantro

// The card layout: 16 blocks of 8 KiB, each 64 frames of 128 bytes. Block 0 holds the
// management frames, each closed by a check byte (XOR of its first 127 bytes); blocks 1-15
// hold saves and are erased (0xFF).
#include "launcher/media/memcard_format.h"

#include <cstring>
#include <span>
#include <vector>

#include "platform/atomic_file.h"

namespace {

constexpr std::size_t kFrameBytes = 128;
constexpr std::size_t kCheckByte = kFrameBytes - 1;
constexpr std::size_t kBlockBytes = 8192;
constexpr int kHeaderFrame = 0;
constexpr int kFirstDirFrame = 1;
constexpr int kLastDirFrame = 15;
constexpr int kFirstBrokenFrame = 16;
constexpr int kLastBrokenFrame = 35;
constexpr int kWriteTestFrame = 63;
constexpr std::uint8_t kDirFree = 0xA0;
constexpr std::size_t kNextBlockField = 8;  // two bytes: 0xFFFF, no next block

std::uint8_t* frame(std::uint8_t* image, int index) { return image + static_cast<std::size_t>(index) * kFrameBytes; }

void close_frame(std::uint8_t* f) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < kCheckByte; ++i) x ^= f[i];
  f[kCheckByte] = x;
}

}  // namespace

extern "C" void vantroui_memcard_build_image(std::uint8_t* out) {
  std::memset(out, 0xFF, VANTROUI_MEMCARD_BYTES);
  std::memset(out, 0, kBlockBytes);  // block 0 starts clear; frames below fill what they hold
  std::uint8_t* header = frame(out, kHeaderFrame);
  header[0] = 'M';
  header[1] = 'C';
  close_frame(header);
  for (int i = kFirstDirFrame; i <= kLastDirFrame; ++i) {
    std::uint8_t* f = frame(out, i);
    f[0] = kDirFree;
    f[kNextBlockField] = f[kNextBlockField + 1] = 0xFF;
    close_frame(f);
  }
  for (int i = kFirstBrokenFrame; i <= kLastBrokenFrame; ++i) {
    std::uint8_t* f = frame(out, i);
    std::memset(f, 0xFF, 4);  // no broken sector listed
    f[kNextBlockField] = f[kNextBlockField + 1] = 0xFF;
    close_frame(f);
  }
  std::memcpy(frame(out, kWriteTestFrame), header, kFrameBytes);
}

extern "C" int vantroui_memcard_format_file(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  std::vector<std::uint8_t> image(VANTROUI_MEMCARD_BYTES);
  vantroui_memcard_build_image(image.data());
  return gbavantro::platform::write_file_atomic(path, std::span<const std::uint8_t>(image), nullptr) ? 0 : -1;
}

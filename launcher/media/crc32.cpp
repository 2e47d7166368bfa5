// The launcher's CRC-32 is the hardware model's: one table, one answer for the same image.
#include "gba/digest/crc32.h"
#include "launcher/media/vantroui_digest.h"

extern "C" uint32_t vantroui_crc32_compute(const void* data, uint64_t size) {
  return size == 0 ? 0 : gba::crc32(data, size);
}

// Writes every Thumb halfword into its own 4-byte slot of a raw image for objdump, so that no
// halfword is read as part of its neighbour's instruction:
//   slot h = [h, 0x46C0]   a 16-bit instruction followed by a filler the listing skips over
//   BL prefix (F000-F7FF):  [h, F800]  objdump shows the pair as one BL whose target carries h
//   BL suffix (F800-FFFF):  [F000, h]  the pair's target carries h
// Slot h lies at address 4 * h; the agreement test decodes each halfword at that address.
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::uint16_t kFiller = 0x46C0;  // mov r8, r8
constexpr std::uint16_t kBlPrefixFirst = 0xF000, kBlSuffixFirst = 0xF800;

void put(std::FILE* out, std::uint16_t half) {
  std::fputc(half & 0xFF, out);
  std::fputc(half >> 8, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.bin>\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  for (std::uint32_t h = 0; h <= 0xFFFF; ++h) {
    const auto half = static_cast<std::uint16_t>(h);
    if (half >= kBlSuffixFirst) {
      put(out, kBlPrefixFirst);
      put(out, half);
    } else if (half >= kBlPrefixFirst) {
      put(out, half);
      put(out, kBlSuffixFirst);
    } else {
      put(out, half);
      put(out, kFiller);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

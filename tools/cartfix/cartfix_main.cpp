// gbavantro-cartfix IN OUT [--title T] [--game-code C] [--maker M]
// Writes the cartridge header into a raw image produced by objcopy.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cart_header.h"

int main(int argc, char** argv) {
  // Exit code 2 means a wrong command line, 1 a file or header that could not be handled.
  if (argc < 3) {
    std::fprintf(stderr, "usage: gbavantro-cartfix IN OUT [--title T] [--game-code C] [--maker M]\n");
    return 2;
  }
  gbavantro::tools::CartHeaderFields fields{"CART", "ZVTE", "00"};
  // Options come as name and value pairs after IN and OUT; a repeated option overrides the earlier
  // one.
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--title") == 0) fields.title = argv[i + 1];
    else if (std::strcmp(argv[i], "--game-code") == 0) fields.game_code = argv[i + 1];
    else if (std::strcmp(argv[i], "--maker") == 0) fields.maker = argv[i + 1];
    else {
      std::fprintf(stderr, "gbavantro-cartfix: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::ifstream in(argv[1], std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  // A failed open sets failbit without eofbit, which is caught here; an empty file passes and is
  // refused by fix_cart_header for its size.
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "gbavantro-cartfix: cannot read %s\n", argv[1]);
    return 1;
  }
  if (!gbavantro::tools::fix_cart_header(image, fields, &error)) {
    std::fprintf(stderr, "gbavantro-cartfix: %s\n", error.c_str());
    return 1;
  }
  // Opened, and so truncated, only after the header was accepted: a refused image leaves an
  // existing OUT as it was.
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out) {
    std::fprintf(stderr, "gbavantro-cartfix: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

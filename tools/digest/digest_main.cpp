// gbavantro-digest FILE...: prints "<sha1> <crc32> <path>" per file, as the runner computes them.
#include <cstdio>
#include <string>

#include "gba/digest/crc32.h"
#include "gba/digest/sha1.h"
#include "host/host_platform.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gbavantro-digest FILE...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::string error;
    auto bytes = gbavantro::read_file(argv[i], &error);
    // Goes by the error text, not by empty bytes, so emptiness alone is no failure. status
    // remembers the error for the exit code while the remaining files are still digested.
    if (!error.empty()) {
      std::fprintf(stderr, "gbavantro-digest: %s\n", error.c_str());
      status = 1;
      continue;
    }
    std::printf("%s %08x %s\n", gba::sha1(bytes.data(), bytes.size()).hex().c_str(),
                static_cast<unsigned>(gba::crc32(bytes.data(), bytes.size())), argv[i]);
  }
  return status;
}

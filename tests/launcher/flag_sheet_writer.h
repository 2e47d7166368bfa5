// Flag sheets the tests make for themselves: RGBA pixels written as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace launcher_test {

struct Sheet {
  int width, height;
  std::vector<std::uint8_t> rgba;
  Sheet(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0) {}
  void fill(int x0, int y0, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
      }
    }
  }
};

// PNG bytes of the sheet.
std::vector<std::uint8_t> png_of(const Sheet& sheet);

}  // namespace launcher_test

// Patches built in the tests: IPS / IPS32 records, and a small BPS encoder whose actions are
// written one by one, so a test can write exactly the damaged patch it needs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/media/vantroui_digest.h"

namespace launcher_test {

using Bytes = std::vector<std::uint8_t>;

// Builds a patch record by record; data and run return the builder so that calls can be chained.
// Nothing checks order, overlap or range, so a test can write records that a patcher must refuse.
struct Ips {
  bool wide = false;  // IPS32
  Bytes bytes;

  explicit Ips(bool ips32 = false) : wide(ips32) {
    const char* magic = ips32 ? "IPS32" : "PATCH";
    bytes.assign(magic, magic + 5);
  }
  // Writes the low n bytes of v, highest first: be(0x123456, 3) appends 12 34 56. Higher bits are
  // dropped silently, so a data block of 65536 bytes would get the size 0.
  void be(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  Ips& data(std::uint64_t offset, const Bytes& d) {
    be(offset, wide ? 4 : 3);
    be(d.size(), 2);
    bytes.insert(bytes.end(), d.begin(), d.end());
    return *this;
  }
  Ips& run(std::uint64_t offset, std::uint16_t length, std::uint8_t value) {
    be(offset, wide ? 4 : 3);
    // A size of 0 marks a run: a 2-byte length and the one value to repeat follow in place of
    // data.
    be(0, 2);
    be(length, 2);
    bytes.push_back(value);
    return *this;
  }
  // Works on a copy, so the builder can take more records afterwards and be ended again.
  Bytes end() const {
    Bytes b = bytes;
    const char* marker = wide ? "EEOF" : "EOF";
    b.insert(b.end(), marker, marker + (wide ? 4 : 3));
    return b;
  }
};

// The constructor writes the header, the chained calls append actions, and finish adds the footer.
// The sizes given at the start are not compared with the actions.
struct Bps {
  Bytes bytes{'B', 'P', 'S', '1'};

  Bps(std::uint64_t source_size, std::uint64_t target_size, const std::string& metadata = "") {
    number(source_size);
    number(target_size);
    number(metadata.size());
    bytes.insert(bytes.end(), metadata.begin(), metadata.end());
  }
  // Seven bits go out per byte, lowest first, and the top bit marks the last byte. The decrement
  // gives each value a single encoding: 128 becomes 00 80, where plain shifting would give 00 81.
  void number(std::uint64_t v) {
    for (;;) {
      const std::uint8_t low = v & 0x7F;
      v >>= 7;
      if (v == 0) {
        bytes.push_back(0x80 | low);
        return;
      }
      bytes.push_back(low);
      --v;
    }
  }
  // The sign sits in bit 0 and the distance above it: 3 is written as 6 and -3 as 7.
  void step(std::int64_t delta) { number((static_cast<std::uint64_t>(delta < 0 ? -delta : delta) << 1) | (delta < 0)); }
  // The low two bits name the action and the rest hold length - 1, so a length of 4 gives 3 << 2 =
  // 12. A length of 0 wraps round to a huge number.
  Bps& source_read(std::uint64_t length) { number((length - 1) << 2 | 0); return *this; }
  Bps& target_read(const Bytes& d) {
    number((d.size() - 1) << 2 | 1);
    bytes.insert(bytes.end(), d.begin(), d.end());
    return *this;
  }
  Bps& source_copy(std::uint64_t length, std::int64_t delta) { number((length - 1) << 2 | 2); step(delta); return *this; }
  Bps& target_copy(std::uint64_t length, std::int64_t delta) { number((length - 1) << 2 | 3); step(delta); return *this; }

  static void le32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Footer with the CRCs of source and target; the patch CRC closes it.
  Bytes finish(const Bytes& source, const Bytes& target) const {
    Bytes b = bytes;
    le32(b, vantroui_crc32_compute(source.data(), source.size()));
    le32(b, vantroui_crc32_compute(target.data(), target.size()));
    // The CRC is computed before le32 appends it, so it covers the whole patch so far, including
    // the two CRCs just written.
    le32(b, vantroui_crc32_compute(b.data(), b.size()));
    return b;
  }
};

}  // namespace launcher_test

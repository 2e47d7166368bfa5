// Takes a container apart into header fields and sections and puts it back together, so a test
// can damage one part of a real state and nothing else.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gbavantro::testing {

// The layout is a 4-byte magic, the version at offset 4, the 40-byte hash field at 8, the section
// count at 48 and the sections from 52. Each section is a 4-byte tag, a 4-byte length and the
// payload; integers are little-endian.
struct ContainerParts {
  std::uint32_t version = 0;
  std::vector<std::uint8_t> sha1;  // the 40-byte field
  std::optional<std::uint32_t> count;  // unset: the number of sections
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sections;

  static std::uint32_t le32(const std::uint8_t* p) {
    // The top byte is widened to unsigned before its shift, because a value of 0x80 or more would
    // reach the sign bit of an int.
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
  }
  static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  // Only for well-formed containers.
  static ContainerParts parse(const std::vector<std::uint8_t>& bytes) {
    ContainerParts parts;
    parts.version = le32(bytes.data() + 4);
    parts.sha1.assign(bytes.begin() + 8, bytes.begin() + 48);
    const std::uint32_t count = le32(bytes.data() + 48);
    std::size_t pos = 52;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t length = le32(bytes.data() + pos + 4);
      parts.sections.emplace_back(std::string(reinterpret_cast<const char*>(bytes.data() + pos), 4),
                                  std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                                                            bytes.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length)));
      // Skips tag, length and payload: a 16-byte payload at the first section moves pos from 52 to
      // 76.
      pos += 8 + length;
    }
    return parts;
  }

  // Lengths are taken from the current payloads, so a resized payload still gets a matching
  // length. Tags must stay 4 characters and sha1 40 bytes, or everything after them shifts.
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out = {'G', 'B', 'A', 'S'};
    put32(out, version);
    out.insert(out.end(), sha1.begin(), sha1.end());
    put32(out, count.value_or(static_cast<std::uint32_t>(sections.size())));
    for (const auto& [tag, payload] : sections) {
      out.insert(out.end(), tag.begin(), tag.end());
      put32(out, static_cast<std::uint32_t>(payload.size()));
      out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
  }

  // Returns the first match for editing in place. An unknown tag yields one shared vector outside
  // sections, so edits to it do not reach bytes(). Removing or adding sections can invalidate the
  // reference.
  std::vector<std::uint8_t>& payload(const std::string& tag) {
    for (auto& [t, p] : sections) {
      if (t == tag) return p;
    }
    static std::vector<std::uint8_t> none;
    return none;
  }

  // Drops every section with this tag. The written count follows, unless count has been set
  // explicitly.
  void remove(const std::string& tag) {
    std::erase_if(sections, [&](const auto& s) { return s.first == tag; });
  }
};

}  // namespace gbavantro::testing

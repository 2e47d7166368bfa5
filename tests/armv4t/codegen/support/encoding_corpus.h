// The encodings of the instruction-level equivalence run: every ARM and Thumb instruction
// class with random fields, plus hand-picked edge encodings, from a fixed seed.
#pragma once

#include <cstdint>
#include <vector>

namespace gbavantro::testing {

struct CorpusEncoding {
  std::uint32_t encoding;
  std::uint32_t address;
  bool thumb;
};

std::vector<CorpusEncoding> build_encoding_corpus();

}  // namespace gbavantro::testing

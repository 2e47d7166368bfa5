// Request lines are outside input: mutations of valid documents (bytes flipped, inserted,
// dropped, cut short) must parse or fail cleanly, and a failure always names an error. Run
// under the address and undefined-behaviour sanitizers by the asan preset.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/touch/json_reader.h"

namespace gbavantro::json {
namespace {

constexpr int kMutations = 60000;

const std::vector<std::string> kSeeds = {
    R"({"cmd":"touch_tap","x":120,"y":80,"hold_frames":4})",
    R"({"cmd":"touch_drag","points":[[0,0],[10,0],[20,0]],"frames_per_point":2})",
    R"({"cmd":"touch_script","steps":[{"f":3,"phase":"down","x":1.5e1,"y":-.5}]})",
    R"(["\ud83d\ude00","\u00e9\n",true,false,null,+5,007,[[[]]],{"a":{"b":{}}}])",
    R"({"cmd":"touch_events","since":"0x10","limit":"017"})",
};

const char kInteresting[] = "{}[]\",:\\u0123456789abcdefxEe+-. \t\r\ntruefalsenull\xFF\x01";

std::string mutate(std::string text, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < edits; ++i) {
    const std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    const char byte = rng() % 3 == 0 ? static_cast<char>(rng() % 256)
                                     : kInteresting[rng() % (sizeof kInteresting - 1)];
    switch (rng() % 5) {
      case 0: if (at < text.size()) text[at] = byte; break;
      case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
      case 2: if (at < text.size()) text.erase(at, 1 + rng() % 4); break;
      case 3: text.resize(at); break;
      default: text.insert(at, text.substr(0, rng() % (text.size() + 1))); break;
    }
  }
  return text;
}

TEST(JsonReaderFuzz, MutatedDocumentsParseOrFailCleanly) {
  std::mt19937 rng(0x5eed);
  int failures = 0;
  for (int i = 0; i < kMutations; ++i) {
    const std::string text = mutate(kSeeds[rng() % kSeeds.size()], rng);
    // A heap copy without a terminator, so a read past the end shows under the sanitizer.
    std::vector<char> exact(text.begin(), text.end());
    Value v;
    std::string error;
    const bool ok = parse(std::string_view(exact.data(), exact.size()), v, &error);
    if (!ok) {
      ++failures;
      ASSERT_FALSE(error.empty()) << text;
      ASSERT_LT(error.size(), 96u);
    }
    (void)v.integer("since", 0);
    (void)v.num("x", 0);
    (void)error_reply(text);
  }
  EXPECT_GT(failures, 0);
  EXPECT_LT(failures, kMutations);
}

}  // namespace
}  // namespace gbavantro::json

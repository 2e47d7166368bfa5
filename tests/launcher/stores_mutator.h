// Mutation fuzzing for the binding stores' readers: seed files are cut, spliced and sprinkled
// with the tokens their grammars care about, deterministically from a fixed seed.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace stores_test {

class Mutator {
 public:
  Mutator(std::vector<std::string> seeds, std::vector<std::string> tokens, unsigned seed)
      : seeds_(std::move(seeds)), tokens_(std::move(tokens)), rng_(seed) {}

  // One seed with a few mutations applied.
  std::string next() {
    std::string text = seeds_[pick(seeds_.size())];
    const std::size_t rounds = 1 + pick(6);
    for (std::size_t i = 0; i < rounds; ++i) mutate(&text);
    return text;
  }

 private:
  std::size_t pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  void mutate(std::string* text) {
    const std::size_t at = pick(text->size() + 1);
    switch (pick(7)) {
      case 0: text->insert(at, tokens_[pick(tokens_.size())]); break;
      case 1: text->erase(at, pick(40)); break;
      case 2:
        if (!text->empty()) (*text)[pick(text->size())] = static_cast<char>(pick(256));
        break;
      case 3: text->insert(at, std::string(200 + pick(700), "x=[;#\r"[pick(6)])); break;  // long lines
      case 4: {  // a line again somewhere else
        const std::size_t from = pick(text->size() + 1);
        const std::size_t end = text->find('\n', from);
        text->insert(at, text->substr(from, end == std::string::npos ? std::string::npos : end - from + 1));
        break;
      }
      case 5: text->insert(at, std::string(1, "\r\n\0\t\xff="[pick(6)])); break;
      default: text->insert(at, seeds_[pick(seeds_.size())].substr(0, pick(120))); break;
    }
  }

  std::vector<std::string> seeds_;
  std::vector<std::string> tokens_;
  std::mt19937 rng_;
};

}  // namespace stores_test

// Stand-in for executables and tests that link no translated family. The generator writes the
// real definition next to the family it produces; link exactly one of the two.
#include "runner/config/expected_digests.h"

namespace gbavantro {

const ExpectedDigests& expected_digests() {
  static const ExpectedDigests kNoFamily{};
  return kNoFamily;
}

}  // namespace gbavantro

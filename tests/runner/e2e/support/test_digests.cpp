// The digests the launcher-path checks compare against in these tests: a BIOS of 16 KiB of
// zero bytes and a ROM of 16 MiB of zero bytes, so each test can make a matching file.
#include "runner/config/expected_digests.h"

namespace gbavantro {

const ExpectedDigests& expected_digests() {
  static const ExpectedDigests kDigests{"3b4417fc421cee30a9ad0fd9319220a8dae32da2", 0,
                                        "897256b6709e1a4da9daba92b6bde39ccfccd8c1"};
  return kDigests;
}

}  // namespace gbavantro

// A clip registration whose copy cannot be allocated is refused and the process carries on.
// The address space is limited first so the allocation fails for certain; under a sanitizer the
// limit would break its own reservations, so there its allocator is capped through the options
// this test executable is started with instead.
#include "gba/audio_addons/mod_audio.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Current virtual size of this process in bytes.
std::uint64_t virtual_size() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

TEST(ModAudioAllocation, HugeRegistrationIsRefusedNotFatal) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  if (!kSanitized) {
    constexpr std::uint64_t kHeadroom = 256ull << 20;
    rlimit tight = saved;
    tight.rlim_cur = virtual_size() + kHeadroom;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  }
  // The copy is never reached when the allocation fails, so a one-sample source is safe to pass
  // with a count that asks for 8 GiB.
  const std::int16_t sample = 1;
  const std::uint32_t id = gba_mod_audio_register_pcm_s16_mono(&sample, 0xFFFFFFFFu, 65536);
  if (!kSanitized) {
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  }
  EXPECT_EQ(id, 0u);

  EXPECT_EQ(gba_mod_audio_register_pcm_s16_mono(&sample, 1, 65536), 1u)
      << "the refused registration took no slot";
}

}  // namespace

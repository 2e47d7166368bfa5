// The live dump of a sound-driver state planted in guest RAM, read through a real bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "gba/bus/bus_fixture.h"
#include "gba/bus/gba_bus.h"
#include "gba/audio_addons/gba_m4a.h"
#include "support/temp_dir.h"

// Builds a sound-driver state by hand in guest work RAM and checks the JSON text that
// mp2k_dump_live writes about it. Most cases share one flow: planted_machine stores the state and
// the pointer that leads to it, plant_channel fills single channel records, the dump runs, and the
// result is compared as text, with channel_object cutting out one channel's part. parses_as_json
// hands the text to a Python child process started with environ, so python3 must be on the PATH.
extern char** environ;

namespace gba {
namespace {

constexpr std::uint32_t kInfo = 0x03001000;
constexpr std::uint32_t kWave = 0x02000100;

// Writes straight into the backing arrays instead of going through the bus. Only a top byte of 3
// selects IWRAM; other addresses wrap into EWRAM, so callers must pass work RAM addresses.
// 0x03007FF0 becomes iwram[0x7FF0] and kWave becomes ewram[0x100].
void poke8(GbaBus& bus, std::uint32_t address, std::uint8_t value) {
  if ((address >> 24) == 3) {
    bus.iwram[address & 0x7FFF] = value;
  } else {
    bus.ewram[address & 0x3FFFF] = value;
  }
}

// Stores the low byte first, the guest's little-endian order, and needs no alignment.
void poke32(GbaBus& bus, std::uint32_t address, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) poke8(bus, address + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

// Channel records are 64 bytes apart and begin 80 bytes into the state, so channel(11) is
// 0x03001310.
std::uint32_t channel(int i) { return kInfo + 80 + 64 * static_cast<std::uint32_t>(i); }

testing::BusMachine planted_machine() {
  auto bus = testing::make_bus();
  // The dump starts from the pointer in this word, so the state at kInfo is only found once it is
  // set.
  poke32(*bus, 0x03007FF0, kInfo);
  poke32(*bus, kInfo, 0x68736D54);
  poke8(*bus, kInfo + 5, 0xC5);   // reverb 0x45 under the top bit
  poke8(*bus, kInfo + 6, 4);
  poke8(*bus, kInfo + 7, 0xFC);   // master volume 12 under the high nibble
  poke32(*bus, kInfo + 16, 224);
  poke32(*bus, kInfo + 20, 13379);
  // A looping wave of 1,000 samples.
  poke8(*bus, kWave + 3, 0x40);
  poke32(*bus, kWave + 8, 100);
  poke32(*bus, kWave + 12, 1000);
  return bus;
}

void plant_channel(GbaBus& bus, int i, std::uint8_t status, std::uint8_t type, std::uint32_t count,
                   std::uint32_t wave) {
  poke8(bus, channel(i), status);
  poke8(bus, channel(i) + 1, type);
  poke8(bus, channel(i) + 2, 200);
  poke8(bus, channel(i) + 3, 100);
  poke8(bus, channel(i) + 9, 77);
  poke32(bus, channel(i) + 24, count);
  poke32(bus, channel(i) + 32, 0x00400000);
  poke32(bus, channel(i) + 36, wave);
}

bool parses_as_json(const std::string& text) {
  gbavantro::testing::TempDir dir;
  const std::string path = dir.write("dump.json", text);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Drops the child's reformatted copy of the JSON; only its exit status is used.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"python3", "-m", "json.tool", path.c_str(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so a non-zero result means there is no child to
  // wait for.
  const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The channel object with index `i`, cut out of the dump.
std::string channel_object(const std::string& dump, int i) {
  // The comma after the index keeps a search for 1 from matching 11. Cutting at the first closing
  // brace works because a channel object holds no nested object. An absent index gives an empty
  // string, which fails the checks that look for text in it.
  const std::string key = "{\"ch\":" + std::to_string(i) + ",";
  const std::size_t start = dump.find(key);
  if (start == std::string::npos) return {};
  return dump.substr(start, dump.find('}', start) + 1 - start);
}

TEST(Mp2kDumpLive, PlantedStateParsesWithTheStatedKeys) {
  auto bus = planted_machine();
  plant_channel(*bus, 0, 0x83, 0x00, 10, kWave);        // sample channel, healthy
  plant_channel(*bus, 1, 0x03, 0x01, 0, 0x04000000);    // tone generator: never corrupt
  plant_channel(*bus, 2, 0x02, 0x00, 0, 0x04000100);    // sample channel in I/O space: corrupt
  plant_channel(*bus, 3, 0x00, 0x00, 0, 0x04000100);    // inactive: not corrupt

  std::string out = "prefix:";
  mp2k_dump_live(*bus, out);
  ASSERT_EQ(out.rfind("prefix:", 0), 0u) << "the dump appends";
  const std::string dump = out.substr(7);
  EXPECT_TRUE(parses_as_json(dump)) << dump;
  EXPECT_EQ(dump.find('\n'), std::string::npos);

  // rfind with position 0 matches only at the very start, so this pins the order of the leading
  // keys. reverb is 0xC5 & 0x7F = 69 and master_vol is 0xFC & 0x0F = 12.
  EXPECT_EQ(dump.rfind("{\"ok\":true,\"sound_info\":50335744,\"ident\":1752395092,\"live\":true,"
                       "\"master_vol\":12,\"reverb\":69,\"max_chans\":4,\"pcm_freq\":13379,"
                       "\"spv\":224,\"channels\":[",
                       0),
            0u)
      << dump;
  EXPECT_EQ(channel_object(dump, 0),
            "{\"ch\":0,\"active\":true,\"status\":131,\"type\":0,\"vol_r\":200,\"vol_l\":100,"
            "\"env\":77,\"count\":10,\"freq\":4194304,\"wav\":33554688,\"wav_region_ok\":true,"
            "\"wav_hdr_ok\":true,\"wav_size\":1000,\"wav_loop\":100,\"loop\":true,"
            "\"corrupt\":false}");
  // A wave pointer outside memory leaves the header fields at zero, yet a tone generator is not
  // marked corrupt for it.
  EXPECT_NE(channel_object(dump, 1).find("\"wav_region_ok\":false,\"wav_hdr_ok\":false,"
                                         "\"wav_size\":0,\"wav_loop\":0,\"loop\":false,"
                                         "\"corrupt\":false}"),
            std::string::npos);
  EXPECT_NE(channel_object(dump, 2).find("\"corrupt\":true}"), std::string::npos);
  EXPECT_NE(channel_object(dump, 3).find("\"active\":false"), std::string::npos);
  EXPECT_NE(channel_object(dump, 3).find("\"corrupt\":false}"), std::string::npos);
  EXPECT_FALSE(channel_object(dump, 11).empty()) << "all twelve records, whatever max_chans says";
  EXPECT_NE(dump.find("],\"any_corrupt\":true}"), std::string::npos);
  EXPECT_EQ(dump.back(), '}');
}

TEST(Mp2kDumpLive, PlayPositionOutsideMemoryIsCorrupt) {
  auto bus = planted_machine();
  // 0x02000100 + 0x02000000 = 0x04000100: the header itself is fine and only the play position is
  // wrong.
  plant_channel(*bus, 0, 0x80, 0x00, 0x02000000, kWave);  // wave + count lands in I/O space
  std::string dump;
  mp2k_dump_live(*bus, dump);
  EXPECT_NE(channel_object(dump, 0).find("\"wav_hdr_ok\":true"), std::string::npos);
  EXPECT_NE(channel_object(dump, 0).find("\"corrupt\":true}"), std::string::npos);
  EXPECT_NE(dump.find("\"any_corrupt\":true}"), std::string::npos);
}

TEST(Mp2kDumpLive, ChannelCountIsClampedForTheReport) {
  // The stored byte is reported within 1 to 12, so 0 becomes 1 and 200 becomes 12.
  for (const auto& [stored, reported] : {std::pair{0, 1}, std::pair{200, 12}, std::pair{12, 12}}) {
    auto bus = planted_machine();
    poke8(*bus, kInfo + 6, static_cast<std::uint8_t>(stored));
    std::string dump;
    mp2k_dump_live(*bus, dump);
    EXPECT_NE(dump.find("\"max_chans\":" + std::to_string(reported) + ","), std::string::npos)
        << stored;
    EXPECT_FALSE(channel_object(dump, 11).empty());
    EXPECT_NE(dump.find("\"any_corrupt\":false}"), std::string::npos);
  }
}

TEST(Mp2kDumpLive, PointerOutsideWorkRam) {
  // ok stays true while live turns false, and the comparison of the whole text shows that no
  // channel list follows. A zero pointer is printed as 0x00000000.
  for (const std::uint32_t pointer : {0u, 0x04000000u, 0x08000000u}) {
    auto bus = testing::make_bus();
    poke32(*bus, 0x03007FF0, pointer);
    std::string dump;
    mp2k_dump_live(*bus, dump);
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "{\"ok\":true,\"live\":false,\"reason\":\"SoundInfo ptr 0x%08x out of RAM\","
                  "\"sound_info\":%u}",
                  pointer, pointer);
    EXPECT_EQ(dump, expected);
    EXPECT_TRUE(parses_as_json(dump));
  }
}

TEST(Mp2kDumpLive, ChannelObjectWithTheLargestValuesIsWrittenWhole) {
  auto bus = planted_machine();
  for (int i = 0; i < 12; ++i) {
    for (std::uint32_t b = 0; b < 64; ++b) poke8(*bus, channel(i) + b, 0xFF);
    // The 16 header bytes end exactly at 0x02040000, the first address past EWRAM, so the size and
    // loop words can still be read and reported.
    poke32(*bus, channel(i) + 36, 0x0203FFF0);  // a header at the very end of EWRAM
  }
  poke32(*bus, 0x0203FFF0 + 8, 0xFFFFFFFF);
  poke32(*bus, 0x0203FFF0 + 12, 0xFFFFFFFF);
  std::string dump;
  mp2k_dump_live(*bus, dump);
  // 255 and 4294967295 are the widest decimals for 8-bit and 32-bit fields. Matching from the
  // comma before record 11 through the closing brace of the dump would expose a record cut short.
  EXPECT_NE(dump.find(",{\"ch\":11,\"active\":true,\"status\":255,\"type\":255,\"vol_r\":255,"
                      "\"vol_l\":255,\"env\":255,\"count\":4294967295,\"freq\":4294967295,"
                      "\"wav\":33816560,\"wav_region_ok\":true,\"wav_hdr_ok\":false,"
                      "\"wav_size\":4294967295,\"wav_loop\":4294967295,\"loop\":false,"
                      "\"corrupt\":false}],\"any_corrupt\":false}"),
            std::string::npos)
      << dump;
  EXPECT_TRUE(parses_as_json(dump));
}

}  // namespace
}  // namespace gba

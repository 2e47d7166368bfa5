// The runner's whole-file readers, and the ROM size bounds checked before any byte is read.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner/config/file_read.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

// The inner scope closes the stream before the resize, and the file must exist by then because
// resize_file does not create one. The added bytes read back as zeros.
std::string sparse_file(const testing::TempDir& dir, const std::string& name, std::uint64_t size) {
  const std::string path = dir.file(name);
  { std::ofstream touch(path); }
  fs::resize_file(path, size);  // sparse: no disk, no time
  return path;
}

TEST(FileRead, Errors) {
  testing::TempDir dir;
  std::vector<std::uint8_t> bytes{1, 2, 3};
  std::string error;
  EXPECT_FALSE(read_file(dir.file("missing"), &bytes, &error));
  EXPECT_EQ(error, "could not open " + dir.file("missing") + ": No such file or directory");
  // A folder exists and can be opened read-only on Linux, so it gets its own message instead of an
  // errno text.
  EXPECT_FALSE(read_file(dir.path().string(), &bytes, &error));
  EXPECT_EQ(error, "could not open " + dir.path().string() + ": is a folder");

  const std::string path = dir.write("x.bin", std::vector<std::uint8_t>{9, 8});
  // The vector started as 1, 2, 3, so equality with 9, 8 shows that a read replaces old contents
  // and does not append.
  ASSERT_TRUE(read_file(path, &bytes, &error));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{9, 8}));
  // An empty file counts as a successful read, and it must clear the 9, 8 left by the read before.
  ASSERT_TRUE(read_file(dir.write("empty", std::string()), &bytes, &error));
  EXPECT_TRUE(bytes.empty());
}

TEST(FileRead, RomSizeIsCheckedFirst) {
  testing::TempDir dir;
  std::vector<std::uint8_t> bytes;
  std::string error;
  // One byte outside each bound: 192 - 1 = 191 here, 67108864 + 1 (64 MiB) below.
  EXPECT_FALSE(read_rom_image(sparse_file(dir, "small.gba", kMinRomSize - 1), &bytes, &error));
  EXPECT_EQ(error, "invalid ROM size: 191 bytes");
  EXPECT_FALSE(read_rom_image(sparse_file(dir, "huge.gba", kMaxRomSize + 1), &bytes, &error));
  EXPECT_EQ(error, "invalid ROM size: 67108865 bytes");
  EXPECT_TRUE(bytes.empty());

  // Both bounds are inclusive, so files of exactly the smallest and largest size load whole.
  ASSERT_TRUE(read_rom_image(sparse_file(dir, "min.gba", kMinRomSize), &bytes, &error)) << error;
  EXPECT_EQ(bytes.size(), kMinRomSize);
  ASSERT_TRUE(read_rom_image(sparse_file(dir, "max.gba", kMaxRomSize), &bytes, &error)) << error;
  EXPECT_EQ(bytes.size(), kMaxRomSize);
}

}  // namespace
}  // namespace gbavantro

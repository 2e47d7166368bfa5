/*
 * Checks read_file on real files in a temporary folder. An empty result can mean an empty file or
 * a failure, so the tests look at the error text as well: success leaves it as it was, and a
 * failure puts the path in it.
 */
#include <gtest/gtest.h>

#include "host/host_platform.h"
#include "support/temp_dir.h"

namespace {

using gbavantro::read_file;
using gbavantro::testing::TempDir;

TEST(ReadFile, ReadsWholeFileAndLeavesErrorUntouched) {
  TempDir dir;
  const std::vector<std::uint8_t> content = {0, 1, 2, 0xFF, 0x80};
  auto path = dir.write("data.bin", content);
  std::string error = "unchanged";
  EXPECT_EQ(read_file(path, &error), content);
  EXPECT_EQ(error, "unchanged");
}

TEST(ReadFile, EmptyFileIsNotAnError) {
  TempDir dir;
  auto path = dir.write("empty.bin", std::string());
  std::string error = "unchanged";
  EXPECT_TRUE(read_file(path, &error).empty());
  EXPECT_EQ(error, "unchanged");
}

TEST(ReadFile, MissingFileNamesThePathUnchanged) {
  TempDir dir;
  // The folder "no such" doesn't exist, so the open fails, and the message must keep the ".." as
  // given.
  const std::string path = dir.file("no such/../file.bin");
  std::string error;
  EXPECT_TRUE(read_file(path, &error).empty());
  EXPECT_EQ(error, "open failed: " + path + ": No such file or directory");
  EXPECT_TRUE(read_file(path, nullptr).empty());  // a null error pointer is allowed
}

TEST(ReadFile, SizeCapRefusesBeforeAllocating) {
  TempDir dir;
  auto path = dir.write("big.bin", std::vector<std::uint8_t>(4097, 1));
  std::string error;
  EXPECT_TRUE(read_file(path, &error, 4096).empty());
  EXPECT_EQ(error, "file too large: " + path);
  error.clear();
  // The limit is inclusive: 4097 bytes pass at 4097 and are refused at 4096.
  EXPECT_EQ(read_file(path, &error, 4097).size(), 4097u);
  EXPECT_TRUE(error.empty());
}

}  // namespace

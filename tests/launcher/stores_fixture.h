// Shared chunks of the binding-store tests: a temporary folder that is also the working folder
// (the stores default to file names in the working folder), file text for assertions, and the
// golden files under tests/launcher/golden (GBAVANTRO_UPDATE_GOLDEN=1 rewrites them).
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace stores_test {

class WorkFolder {
 public:
  WorkFolder() : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~WorkFolder() { std::filesystem::current_path(old_); }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  std::string file(const std::string& name) const { return dir_.file(name); }
  std::string write(const std::string& name, const std::string& text) const { return dir_.write(name, text); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  gbavantro::testing::TempDir dir_;
  std::filesystem::path old_;
};

// The whole file as text; "" when missing.
std::string read_text(const std::string& path);
bool exists(const std::string& path);

// Compares text with golden/<name>, or rewrites that file under GBAVANTRO_UPDATE_GOLDEN=1.
void expect_golden(const std::string& name, const std::string& text);
std::string golden_text(const std::string& name);

// Every binding store as at start: nothing loaded, no file remembered, no gamepad store taken.
void forget_stores();

// The stores live for the process and load lazily: each case of a store starts and ends with
// all of them forgotten, so one case's loaded file or changed row never meets the next case.
class StoresCase : public ::testing::Test {
 protected:
  void SetUp() override { forget_stores(); }
  void TearDown() override { forget_stores(); }
};

// Runs the code with stdout captured and returns what it printed.
template <typename F>
std::string printed(F&& f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace stores_test

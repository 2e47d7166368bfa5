// A launcher model in a fresh working folder, with the executable's folder pointed at a second
// temporary folder, so that remembered-path files land only where the test looks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_profiles.h"
#include "launcher/media/vantroui_digest.h"
#include "support/temp_dir.h"

namespace launcher_test {

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// n bytes of a game image no list knows; a different seed gives a different image.
inline std::vector<std::uint8_t> image(std::size_t n, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed + (i >> 12));
  return bytes;
}

inline std::string sha1_hex(const std::uint8_t* data, std::size_t n) {
  std::uint8_t d[20];
  vantroui_sha1_compute(data, n, d);
  char hex[41];
  vantroui_sha1_hex(d, hex);
  return hex;
}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::create_directories(work_.path() / "exe");
    std::filesystem::current_path(work_.path());
    launcher_files::set_executable_dir_for_tests((work_.path() / "exe").string());
    model_ = std::make_unique<LauncherModel>();
    model_->profile = &kSystemProfileGba;
    model_->disc_selected = -1;
  }
  void TearDown() override {
    launcher_files::set_executable_dir_for_tests("");
    std::filesystem::current_path(old_cwd_);
  }

  LauncherModel* m() { return model_.get(); }
  std::filesystem::path cwd() const { return work_.path(); }
  std::filesystem::path exe() const { return work_.path() / "exe"; }
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) { return work_.write(name, bytes); }
  std::string write(const std::string& name, const std::string& text) { return work_.write(name, text); }

 private:
  gbavantro::testing::TempDir work_;
  std::filesystem::path old_cwd_;
  std::unique_ptr<LauncherModel> model_;
};

}  // namespace launcher_test

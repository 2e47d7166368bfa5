/*
 * Installs the script as an executable named zenity in a folder of its own, puts that folder first
 * on PATH, and exchanges data with it through files beside it. The answers are written before a
 * dialog opens; the call count and the argument log are read back afterwards.
 */
#include "runner/support/stand_in_zenity.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

// The script the shell tests copy as well.
constexpr const char* kScript = GBAVANTRO_SOURCE_DIR "/tests/support/stand_in_zenity.sh";

std::string path_with(const std::filesystem::path& bin) {
  const char* old_path = std::getenv("PATH");
  return bin.string() + ":" + (old_path ? old_path : "/usr/bin:/bin");
}

}  // namespace

// bin_ is declared before path_, so it is ready when path_with() uses it.
StandInZenity::StandInZenity(const std::filesystem::path& folder)
    : bin_(folder / "bin"),
      path_("PATH", path_with(bin_).c_str()),
      display_("DISPLAY", ":97") {  // the picker only runs with a desktop to show it on
  std::filesystem::create_directories(bin_);
  const auto script = bin_ / "zenity";
  std::filesystem::copy_file(kScript, script, std::filesystem::copy_options::overwrite_existing);
  // Without the execute permission a PATH search would not run the copy.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

StandInZenity::~StandInZenity() = default;

void StandInZenity::answer(const std::vector<std::string>& answers) const {
  std::ofstream out(bin_ / "zenity.answers", std::ios::trunc);
  for (const std::string& a : answers) out << a << "\n";
}

// Gives 0 while there is no count file: the failed read leaves n alone.
int StandInZenity::calls() const {
  std::ifstream in(bin_ / "zenity.count");
  int n = 0;
  in >> n;
  return n;
}

std::string StandInZenity::arguments_log() const {
  std::ifstream in(bin_ / "zenity.args");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace gbavantro::testing

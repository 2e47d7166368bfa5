#include "runner/support/stand_in_zenity.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

constexpr const char* kScript = R"SH(#!/bin/sh
here="$(dirname "$0")"
for arg in "$@"; do printf '%s\n' "$arg" >> "$here/zenity.args"; done
echo "--" >> "$here/zenity.args"
n=$(cat "$here/zenity.count" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" > "$here/zenity.count"
answer=$(sed -n "${n}p" "$here/zenity.answers" 2>/dev/null)
[ -z "$answer" ] && exit 1
[ "$answer" = "HANG" ] && exec sleep 30
printf '%s\n' "$answer"
)SH";

}  // namespace

StandInZenity::StandInZenity(const std::filesystem::path& folder) : bin_(folder / "bin") {
  std::filesystem::create_directories(bin_);
  const auto script = bin_ / "zenity";
  std::ofstream(script) << kScript;
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const char* old_path = std::getenv("PATH");
  const std::string path = bin_.string() + ":" + (old_path ? old_path : "/usr/bin:/bin");
  ::setenv("PATH", path.c_str(), 1);
  ::setenv("DISPLAY", ":97", 1);  // the picker only runs with a desktop to show it on
}

void StandInZenity::answer(const std::vector<std::string>& answers) const {
  std::ofstream out(bin_ / "zenity.answers", std::ios::trunc);
  for (const std::string& a : answers) out << a << "\n";
}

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

/*
 * Loads and saves the solar sensor's section of the same settings file the launcher section lives
 * in. A load changes just the fields whose keys are present and stores numbers without clamping
 * them. A save rebuilds the section from the record, then carries over old lines whose keys it
 * does not own, so settings added there by others survive.
 */
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "launcher/boot/seam_config.h"
#include "launcher/boot/seam_text.h"
#include "platform/printable_text.h"

namespace gbavantro_seam {
namespace {

constexpr std::string_view kHeader = "[Solar]";
constexpr const char* kManual = "manual";
constexpr const char* kLive = "live";

// The keys this writer owns, in the order it writes them.
constexpr std::string_view kOwned[] = {"zip", "country", "source", "manual_step", "full_sun"};

bool owned(std::string_view key) {
  for (std::string_view k : kOwned) {
    if (key == k) return true;
  }
  return false;
}

// A line of an old [Solar] section that survives a save: a key line whose key is not ours.
// Blank lines and lines without '=' (comments among them) are dropped.
bool foreign_line(const std::string& line) {
  const std::size_t eq = line.find('=');
  // The first '=' ends the key, and a comment that contains one counts as a key line: "# zip = a"
  // has the key "# zip", which is not owned, so it is kept.
  if (line.find_first_not_of(" \t") == std::string::npos || eq == std::string::npos) return false;
  std::string_view key = std::string_view(line).substr(0, eq);
  // For a key of blanks alone the search gives npos; the minimum turns that into the key's length,
  // so the whole key is removed instead of reaching past its end.
  key.remove_prefix(std::min(key.find_first_not_of(" \t"), key.size()));
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  return !owned(key);
}

}  // namespace

void seam_solar_load(const std::string& path, SeamSolar* solar) {
  std::string text;
  if (solar == nullptr || read_settings_file(path, &text) != FileRead::kRead) return;
  for_each_section_entry(text, kHeader, [solar](std::string_view key, std::string_view value) {
    if (key == "zip") {
      solar->zip.assign(value);
    } else if (key == "country") {
      solar->country.assign(value);
    } else if (key == "source") {
      // Only the exact word "manual" selects 1; any other value, even "Manual" or "1", reads as
      // live.
      solar->source = value == kManual ? 1 : 0;
    } else if (key == "manual_step") {
      solar->manual_step = leading_int(value);
    } else if (key == "full_sun") {
      solar->full_sun = leading_int(value);
    }
  });
}

void seam_solar_save(const std::string& path, const SeamSolar& solar) {
  std::string text;
  if (read_settings_file(path, &text) == FileRead::kUnreadable) {
    std::fprintf(stderr, "[gbavantro:launcher] %s left as it is: it cannot be read whole\n",
                 gbavantro::platform::printable(path).c_str());
    return;
  }
  std::vector<std::string> outside;
  std::vector<std::string> inside;
  split_out_section(text, kHeader, &outside, &inside);
  std::string section = std::string(kHeader) + "\n";
  section += "zip = " + solar.zip + "\n";
  section += "country = " + solar.country + "\n";
  section += std::string("source = ") + (solar.source != 0 ? kManual : kLive) + "\n";
  section += "manual_step = " + std::to_string(solar.manual_step) + "\n";
  section += "full_sun = " + std::to_string(solar.full_sun) + "\n";
  // Owned keys are skipped here because they were just written from the record; keeping the old
  // lines too would let the stale values win on the next load, where the last line counts.
  for (const std::string& line : inside) {
    if (foreign_line(line)) section += line + "\n";
  }
  write_settings_file(path, join_with_section(outside, section));
}

}  // namespace gbavantro_seam

// "saves/netplay/network settings": the lobby server address and the preferred host address
// and port, one "key=value" line each. Written whole through the atomic writer, so a failed
// write leaves the old file as it was.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "launcher/core/launcher_text.h"
#include "launcher/ui/netplay/np_logic.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/text_lines.h"

namespace {

constexpr int kLineBytes = 320;  // lines of up to 319 bytes
constexpr mode_t kFolderMode = 0755;

void cut_line_end(char* line) {
  if (char* lf = std::strchr(line, '\n')) *lf = '\0';
  if (char* cr = std::strchr(line, '\r')) *cr = '\0';
}

}  // namespace

bool np_load_network_settings(LauncherModel* m) {
  std::string text;
  if (gbavantro::platform::read_outside_text("[gbavantro:launcher]", kNpSettingsFile,
                                             gbavantro::platform::kMaxTextFileSize,
                                             &text) != gbavantro::platform::TextRead::read) {
    return false;
  }
  for (const std::string_view whole : gbavantro::platform::text_lines(text)) {
    // The rest of an over-long line is dropped, not read as a line of its own.
    char line[kLineBytes];
    const std::size_t n = whole.substr(0, whole.find('\0')).copy(line, kLineBytes - 1);
    line[n] = '\0';
    cut_line_end(line);
    char* eq = std::strchr(line, '=');
    if (eq == nullptr) continue;
    *eq = '\0';
    const char* value = eq + 1;
    if (value[0] == '\0') continue;
    if (std::strcmp(line, "lobby_url") == 0) {
      launcher_text::copy(m->lobby_url, value);
    } else if (std::strcmp(line, "preferred_ip") == 0) {
      launcher_text::copy(m->host_ip, value);
      launcher_text::copy(m->np.preferred_ip, value);
    } else if (std::strcmp(line, "preferred_port") == 0) {
      launcher_text::copy(m->host_port, value);
    }
  }
  return true;
}

void np_save_network_settings(const LauncherModel* m) {
  ::mkdir("saves", kFolderMode);
  ::mkdir(kNpSettingsFolder, kFolderMode);
  const char* ip = m->np.preferred_ip[0] != '\0' ? m->np.preferred_ip : m->host_ip;
  const std::string text = std::string("lobby_url=") + m->lobby_url + "\npreferred_ip=" + ip + "\npreferred_port=" +
                           m->host_port + "\n";
  // A file that cannot be written is not reported: the old one stays whole.
  gbavantro::platform::write_file_atomic(kNpSettingsFile, text, nullptr);
}

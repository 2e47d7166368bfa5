// "netplay": the launcher with the fake netplay table standing in for the lobby server and the
// other players. The script comes from the environment:
//   NP_FAKE_LOBBIES   0 (default) or 2: none, or a locked online lobby and a LAN row pair
//   NP_FAKE_ERRORS    error keys, comma-separated, shown one per frame
//   NP_FAKE_DROP      "from,to": polls from..to-1 find the lobby server disconnected
// After the window: every entry called (name=count), the ids joined and the threads seen.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fake_netplay.h"
#include "host/host_variant.h"

namespace {

using netplay_test::FakeNetplay;

FakeNetplay& fake() {
  static FakeNetplay f;
  return f;
}

int s_polls = 0;
int s_drop_from = -1, s_drop_to = -1;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

void prepare(HostRun& run) {
  FakeNetplay& f = fake();
  if (env("NP_FAKE_LOBBIES") == "2") {
    f.lobbies = {FakeNetplay::lobby("srv-1", "Sunday Cup", 2, 4, 1, -1, "US"),
                 FakeNetplay::lobby("lan:127.0.0.1:7790", "Den", 1, 2, 0, 12, "DE"),
                 FakeNetplay::lobby("LAN:127.0.0.1:7791", "Shouty", 1, 2, 0, 14, "FR")};
  }
  std::stringstream keys(env("NP_FAKE_ERRORS"));
  for (std::string key; std::getline(keys, key, ',');)
    if (!key.empty()) f.error_keys.push_back(key);
  std::sscanf(env("NP_FAKE_DROP").c_str(), "%d,%d", &s_drop_from, &s_drop_to);
  // No in_lobby entry: the launcher's own LAN-lobby flag moves it into the lobby view.
  f.table.in_lobby = nullptr;
  f.table.poll = [](void* u) {
    FakeNetplay* self = netplay_test::fake_of(u);
    self->record("poll");
    self->connected = !(s_polls >= s_drop_from && s_polls < s_drop_to);
    ++s_polls;
  };
  run.host.config.netplay_enabled = 1;
  run.host.config.netplay = &f.table;
  std::snprintf(run.host.settings.netplay_name, sizeof run.host.settings.netplay_name, "Ann");
}

void report(const HostRun&) {
  const FakeNetplay& f = fake();
  for (const char* name : {"poll", "last_error", "clear_last_error", "match_ready", "set_blocked_list", "join_lobby",
                           "create_lobby", "connect", "refresh_lobbies"})
    std::printf("np.%s=%d\n", name, f.count(name));
  for (const std::string& id : f.joined_ids) std::printf("np.joined=%s\n", id.c_str());
  std::printf("np.threads=%zu\n", f.threads.size());
}

const HostVariantRegistration kNetplay({"netplay", prepare, report});

}  // namespace

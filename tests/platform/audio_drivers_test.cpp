// Which sound systems a window's audio start tries: the ones whose sockets or devices are there,
// in SDL's order, and none on a machine that shows none. Each case builds its machine in a
// folder of its own: real listening sockets, device names as the kernel gives them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio_drivers.h"
#include "support/temp_dir.h"

namespace gbavantro::platform {
namespace {

namespace fs = std::filesystem;
using gbavantro::testing::TempDir;

// A bound AF_UNIX socket at path, as a sound server leaves one; closed at the end of the case.
class SocketFile {
 public:
  explicit SocketFile(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~SocketFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  SocketFile(const SocketFile&) = delete;
  SocketFile& operator=(const SocketFile&) = delete;
  bool bound() const { return bound_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

struct Machine {
  std::vector<const char*> sockets{};  // under the runtime folder
  std::vector<const char*> files{};    // plain files under the runtime folder
  std::vector<const char*> snd{};      // entries of the sound-device folder
  std::vector<const char*> pipewire_sockets{};  // under PipeWire's own runtime folder
  bool pipewire_dir_set = false;                // PIPEWIRE_RUNTIME_DIR names that folder
  const char* pipewire_remote = "";
  const char* pulse_server = "";
  bool runtime_dir_set = true;
  bool snd_dir_exists = true;
};

struct Case {
  const char* name;
  Machine machine;
  const char* drivers;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case kCases[] = {
    {"nothing_shows", {}, ""},
    {"no_runtime_folder_and_no_snd_folder", {.runtime_dir_set = false, .snd_dir_exists = false}, ""},
    {"pipewire_socket", {.sockets = {"pipewire-0"}}, "pipewire"},
    {"pulse_socket", {.sockets = {"pulse/native"}}, "pulseaudio"},
    {"both_sockets_in_sdls_order", {.sockets = {"pulse/native", "pipewire-0"}}, "pipewire,pulseaudio"},
    {"plain_files_are_no_sockets", {.files = {"pipewire-0", "pulse/native"}}, ""},
    {"other_sockets_are_not_sound", {.sockets = {"bus", "wayland-0"}}, ""},
    {"alsa_playback_device", {.snd = {"controlC0", "pcmC0D0p", "timer"}}, "alsa"},
    {"alsa_capture_and_control_only", {.snd = {"controlC0", "pcmC0D0c", "seq"}}, ""},
    {"servers_named_elsewhere", {.pipewire_remote = "pipewire-1", .pulse_server = "unix:/mnt/pulse"},
     "pipewire,pulseaudio"},
    {"everything", {.sockets = {"pipewire-0", "pulse/native"}, .snd = {"pcmC1D3p"}}, "pipewire,pulseaudio,alsa"},
    // PipeWire's clients look in PIPEWIRE_RUNTIME_DIR first and then only there; PulseAudio's
    // socket stays in the session's folder.
    {"pipewire_folder_without_session_folder",
     {.pipewire_sockets = {"pipewire-0"}, .pipewire_dir_set = true, .runtime_dir_set = false}, "pipewire"},
    {"pipewire_folder_beside_pulse_in_session_folder",
     {.sockets = {"pulse/native"}, .pipewire_sockets = {"pipewire-0"}, .pipewire_dir_set = true},
     "pipewire,pulseaudio"},
    {"pipewire_folder_set_and_empty_hides_the_session_socket",
     {.sockets = {"pipewire-0", "pulse/native"}, .pipewire_dir_set = true}, "pulseaudio"},
    {"pulse_socket_in_pipewire_folder_is_not_pulse",
     {.pipewire_sockets = {"pulse/native"}, .pipewire_dir_set = true, .runtime_dir_set = false}, ""},
};

class PresentAudioDrivers : public ::testing::TestWithParam<Case> {};

TEST_P(PresentAudioDrivers, NamesWhatShowsInSdlsOrder) {
  const Machine& m = GetParam().machine;
  TempDir dir;
  const fs::path runtime = dir.path() / "run";
  const fs::path snd = dir.path() / "snd";
  const fs::path pipewire = dir.path() / "pw";
  fs::create_directories(runtime / "pulse");
  fs::create_directories(pipewire / "pulse");
  if (m.snd_dir_exists) fs::create_directories(snd);
  std::vector<std::unique_ptr<SocketFile>> sockets;
  for (const char* name : m.sockets) {
    sockets.push_back(std::make_unique<SocketFile>((runtime / name).string()));
    ASSERT_TRUE(sockets.back()->bound()) << name;
  }
  for (const char* name : m.pipewire_sockets) {
    sockets.push_back(std::make_unique<SocketFile>((pipewire / name).string()));
    ASSERT_TRUE(sockets.back()->bound()) << name;
  }
  for (const char* name : m.files) dir.write((fs::path("run") / name).string(), "");
  for (const char* name : m.snd) dir.write((fs::path("snd") / name).string(), "");

  SoundPlaces places;
  places.runtime_dir = m.runtime_dir_set ? runtime.string() : "";
  places.pipewire_remote = m.pipewire_remote;
  places.pulse_server = m.pulse_server;
  places.alsa_devices = snd.string();
  places.pipewire_runtime_dir = m.pipewire_dir_set ? pipewire.string() : "";
  EXPECT_EQ(present_audio_drivers(places), GetParam().drivers);
}

// The places come from the process's environment: PipeWire's own folder with the session's unset.
TEST(SoundPlaces, ThisMachineReadsPipewiresOwnFolder) {
  TempDir dir;
  SocketFile socket((dir.path() / "pipewire-0").string());
  ASSERT_TRUE(socket.bound());
  ::unsetenv("XDG_RUNTIME_DIR");
  ::unsetenv("PIPEWIRE_REMOTE");
  ::setenv("PIPEWIRE_RUNTIME_DIR", dir.path().c_str(), 1);
  const SoundPlaces places = SoundPlaces::of_this_machine();
  EXPECT_EQ(places.pipewire_runtime_dir, dir.path().string());
  EXPECT_EQ(present_audio_drivers(places).rfind("pipewire", 0), 0u) << present_audio_drivers(places);
}

INSTANTIATE_TEST_SUITE_P(Table, PresentAudioDrivers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace gbavantro::platform

// An AudioOutput on one of SDL's test drivers, with no window: "dummy" consumes in real time and
// keeps nothing; "disk" writes what it plays as raw signed 16-bit samples to a file in the
// test's own folder. SDL's audio subsystem is shut down again when the test ends.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "host/audio/audio_output.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {

class SdlAudioTest : public ::testing::Test {
 protected:
  void use_dummy() { driver_ = std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "dummy"); }
  // Returns the path the disk driver writes.
  std::string use_disk() {
    driver_ = std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "disk");
    disk_path_ = dir_.file("audio.raw");
    disk_file_ = std::make_unique<ScopedEnv>("SDL_DISKAUDIOFILE", disk_path_.c_str());
    return disk_path_;
  }
  void TearDown() override {
    out_.close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // Waits until the device has played everything queued, up to a limit.
  bool wait_queue_empty(std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (SDL_GetQueuedAudioSize(out_.device_id()) != 0) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  TempDir dir_;
  std::unique_ptr<ScopedEnv> driver_;
  std::unique_ptr<ScopedEnv> disk_file_;
  std::string disk_path_;
  AudioOutput out_;
};

}  // namespace gbavantro::testing

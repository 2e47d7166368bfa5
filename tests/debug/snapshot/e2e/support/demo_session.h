// One game run in this process, started the way the game runner starts a headless run (options,
// images checked, machine built, save chip loaded, machine published, CPU booted) and then
// driven slice by slice: translated code runs until it yields at each VBlank. States are
// written and loaded through the same container calls and counters as the runner's.
//
// The runtime is process-wide: one session per process, and guest code runs on a thread with
// the game's large stack (see on_guest_stack).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runner/startup/game_session.h"
#include "runner/config/launch_description.h"

namespace gbavantro::testing {

inline const std::string kDemoRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
inline const std::string kHelloRom = std::string(GBAVANTRO_CART_DIR) + "/hello.gba";
inline const std::string kVantroBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";

// What one frame leaves behind, compared between runs.
struct FrameRecord {
  std::uint64_t frame = 0;
  std::vector<std::uint32_t> registers;  // R0-R15, CPSR, then the call-return stack depth
  std::uint64_t ewram = 0, iwram = 0, vram = 0, oam = 0, palette = 0, io = 0;
  std::uint64_t picture = 0;  // the latched frame

  bool operator==(const FrameRecord&) const = default;
};

// Where the devices stand as the guest would see them at its next I/O read.
struct DeviceTime {
  std::uint64_t display = 0;  // cycles of display time since power-on
  std::uint16_t timer0 = 0;   // TM0CNT_L as read

  bool operator==(const DeviceTime&) const = default;
};

class GameRunInProcess {
 public:
  GameRunInProcess();
  ~GameRunInProcess();
  GameRunInProcess(const GameRunInProcess&) = delete;
  GameRunInProcess& operator=(const GameRunInProcess&) = delete;

  // argv without the program name. False when start-up refused (its line is on stderr).
  bool start(const std::vector<std::string>& args);
  // Runs until the picture processor has counted `count` more frames; with records, one record
  // each time the frame counter moved. False when the guest stopped making frames.
  bool run_frames(std::uint64_t count, std::vector<FrameRecord>* records = nullptr);

  // A state file holding the machine at the cycle the CPU stands at.
  bool save_state(const std::string& path, std::string* error);
  // The runner's own restore (counters, epoch, clock reset included).
  bool load_state(const std::string& path, std::string* error);

  GameSession& session() { return *session_; }
  std::uint64_t frame() const;
  DeviceTime device_time_seen_by_guest() const;

 private:
  FrameRecord record() const;

  RunOptions options_;
  std::unique_ptr<GameSession> session_;
  bool started_ = false;
};

// FNV-1a, 64-bit.
std::uint64_t fnv1a(const std::uint8_t* data, std::size_t size);

// Runs body to its end on a thread with the game's guest stack.
void on_guest_stack(const std::function<void()>& body);

}  // namespace gbavantro::testing

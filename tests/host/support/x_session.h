// A private X server for window tests (Xvfb on a display number it picks itself), and the tools
// that look at and type into windows on it: xdotool through XTEST, xwd.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gbavantro::testing {

class XServer {
 public:
  XServer();   // starts Xvfb with a 2560x1440x24 screen; ok() tells whether it came up
  ~XServer();  // stops it
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"

  // Runs a shell command with DISPLAY set to this server; stdout, trailing newline removed.
  std::string run(const std::string& command, int* exit_code = nullptr) const;
  // The first visible window whose name matches, waiting up to timeout; 0 when none.
  std::uint64_t find_window(const std::string& name, int timeout_ms = 20000) const;
  void focus(std::uint64_t window) const;
  void key(const std::string& keys) const;  // xdotool key syntax, e.g. "shift+p"
  std::string window_name(std::uint64_t window) const;
  void window_size(std::uint64_t window, int* w, int* h) const;
  // What a window manager's close button sends: WM_DELETE_WINDOW through WM_PROTOCOLS.
  bool close_window(std::uint64_t window) const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Capture {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* at(int x, int y) const { return rgb.data() + (std::size_t(y) * width + x) * 3; }
};

// The window's contents through xwd (24-bit TrueColor, 32 bits a pixel).
Capture capture_window(const XServer& x, std::uint64_t window, const std::string& scratch_folder);

// Nearest-neighbour enlargement by a whole factor.
std::vector<std::uint8_t> scale_nearest(const std::vector<std::uint8_t>& rgb, int width, int height, int factor);

// Lower-case hex SHA-1 of a file through sha1sum.
std::string file_sha1(const std::string& path);

// Gives a child the time to end by itself after the test's last key, then kills it, so a lost
// key fails the test instead of hanging it. The child is left for the caller to reap.
void end_within(pid_t pid, int timeout_ms);

// Polls a file until it holds the text or the time runs out.
bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms);

}  // namespace gbavantro::testing

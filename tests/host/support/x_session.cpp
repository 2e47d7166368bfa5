/*
 * Starts a private Xvfb as a child process and drives windows on it, mostly through command-line
 * tools run by the shell. The server reports its display number over a pipe, and that number goes
 * into the environment of later commands. Nothing here throws on a failed tool: results come back
 * as empty strings, zeros or a capture that is not ok, so callers must check them. Waiting is done
 * by polling against a steady clock, which changes to the system time do not disturb.
 */
#include "host/support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace gbavantro::testing {
namespace {

constexpr int kStartTimeoutMs = 15000;

std::string shell_output(const std::string& command, int* exit_code) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  // exit_code is left untouched here, so the caller should set it beforehand.
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = pclose(p);
  // -1 stands for a command that did not exit normally, such as one ended by a signal.
  if (exit_code != nullptr) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

XServer::XServer() {
  int fds[2];
  // display_ stays empty on failure, which is what ok() reports.
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    // The write end stays open across exec, so Xvfb can be told its number.
    const std::string fd = std::to_string(fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1440x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and stream flushing inherited
    // from the test process.
    _exit(127);
  }
  // The parent must drop its copy of the write end. Otherwise a server that dies early would never
  // show up as end of file, and the wait would run to its limit.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  // Short polls let the deadline be checked even while the server stays silent.
  while (std::chrono::steady_clock::now() < until && poll(&p, 1, 100) >= 0) {
    if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
    char c = 0;
    // End of file, as when Xvfb is not installed, breaks out here with no number read.
    if (read(fds[0], &c, 1) != 1) break;
    // The number ends at the newline: "9" and a newline make the display ":9".
    if (c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  // After a failed fork pid_ is -1, and kill with -1 would signal every process the user may
  // signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Blocks until the server is gone, so no zombie is left.
  waitpid(pid_, &status, 0);
}

std::string XServer::run(const std::string& command, int* exit_code) const {
  // Every tool gets a time limit: a wedged X client must fail the test, not hang it.
  return shell_output("DISPLAY=" + display_ + " timeout 15 " + command + " 2>/dev/null", exit_code);
}

std::uint64_t XServer::find_window(const std::string& name, int timeout_ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    // The name sits inside single quotes in a shell command, so it must not contain one.
    const std::string out = run("xdotool search --onlyvisible --name '" + name + "'");
    // xdotool prints one id a line; the conversion stops at the first newline and so takes the
    // first match.
    if (!out.empty()) return std::strtoull(out.c_str(), nullptr, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

void XServer::focus(std::uint64_t window) const {
  // windowfocus sets the input focus directly and needs no window manager, which this server does
  // not start.
  run("xdotool windowfocus " + std::to_string(window));
  run("xdotool mousemove --window " + std::to_string(window) + " 10 10");
}

void XServer::key(const std::string& keys) const { run("xdotool key " + keys); }

std::string XServer::window_name(std::uint64_t window) const {
  return run("xdotool getwindowname " + std::to_string(window));
}

void XServer::window_size(std::uint64_t window, int* w, int* h) const {
  const std::string out = run("xdotool getwindowgeometry --shell " + std::to_string(window));
  *w = *h = 0;
  const std::size_t wi = out.find("WIDTH=");
  const std::size_t hi = out.find("HEIGHT=");
  // The 6 and the 7 below skip the labels. A missing label leaves its size at 0.
  if (wi != std::string::npos) *w = std::atoi(out.c_str() + wi + 6);
  if (hi != std::string::npos) *h = std::atoi(out.c_str() + hi + 7);
}

bool XServer::close_window(std::uint64_t window) const {
  Display* d = XOpenDisplay(display_.c_str());
  if (d == nullptr) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(window);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. The result
  // tells that it was sent, not that the window closed.
  const bool sent = XSendEvent(d, static_cast<Window>(window), False, NoEventMask, &e) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}

namespace {

// XWD: a header of big-endian 32-bit fields, the window name, colour map entries, then pixels.
Capture capture_once(const XServer& x, std::uint64_t window, const std::string& scratch_folder) {
  // Positions count 32-bit words, not bytes; kFields is the length of the fixed header, 100 bytes.
  enum : int { kHeaderSize = 0, kWidth = 4, kHeight = 5, kByteOrder = 7, kBitsPerPixel = 11, kBytesPerLine = 12,
               kRedMask = 14, kGreenMask = 15, kBlueMask = 16, kColours = 19, kFields = 25 };
  Capture c;
  const std::string path = scratch_folder + "/capture.xwd";
  std::remove(path.c_str());  // a failed xwd must not leave an earlier capture to be read
  x.run("xwd -silent -id " + std::to_string(window) + " -out " + path);
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // When xwd fails there is no file, the vector is empty and the capture returns with ok still
  // false.
  if (b.size() < kFields * 4) return c;
  const auto field = [&](int i) {
    return std::uint32_t{b[i * 4]} << 24 | std::uint32_t{b[i * 4 + 1]} << 16 | std::uint32_t{b[i * 4 + 2]} << 8 | b[i * 4 + 3];
  };
  // The pixel loop steps four bytes at a time, so other depths are turned away.
  if (field(kBitsPerPixel) != 32) return c;
  c.width = static_cast<int>(field(kWidth));
  c.height = static_cast<int>(field(kHeight));
  // The stored header size already includes the window name; each colour map entry adds 12 bytes.
  const std::size_t start = field(kHeaderSize) + std::size_t{field(kColours)} * 12;
  const std::size_t line = field(kBytesPerLine);
  // Checked before any pixel is read, so a file cut short is rejected.
  if (b.size() < start + line * c.height) return c;
  // Counts the zero bits below a mask: 0xFF0000 gives 16, which brings red down to the lowest
  // byte.
  const auto shift_of = [](std::uint32_t mask) { int s = 0; while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++s; } return s; };
  const std::uint32_t masks[3] = {field(kRedMask), field(kGreenMask), field(kBlueMask)};
  // Pixel byte order is a field of its own and may differ from the header's, which is big-endian.
  const bool msb_first = field(kByteOrder) == 1;
  c.rgb.resize(std::size_t(c.width) * c.height * 3);
  for (int y = 0; y < c.height; ++y) {
    for (int x0 = 0; x0 < c.width; ++x0) {
      // Rows are found by the stored line length, which may include padding past width * 4.
      const std::uint8_t* p = b.data() + start + y * line + x0 * 4;
      const std::uint32_t v = msb_first ? (std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3])
                                        : (std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0]);
      for (int k = 0; k < 3; ++k) c.rgb[(std::size_t(y) * c.width + x0) * 3 + k] = static_cast<std::uint8_t>((v & masks[k]) >> shift_of(masks[k]));
    }
  }
  c.ok = true;
  return c;
}

}  // namespace

// A window that is found by its title may not be viewable yet on a loaded host, and xwd then
// writes nothing: the capture is tried again for a few seconds.
Capture capture_window(const XServer& x, std::uint64_t window, const std::string& scratch_folder) {
  constexpr int kAttempts = 15;
  constexpr auto kRetryDelay = std::chrono::milliseconds(200);
  Capture c = capture_once(x, window, scratch_folder);
  // Fifteen tries with 14 pauses between them: 2.8 seconds plus the time the captures take.
  for (int attempt = 1; attempt < kAttempts && !c.ok; ++attempt) {
    std::this_thread::sleep_for(kRetryDelay);
    c = capture_once(x, window, scratch_folder);
  }
  return c;
}

std::vector<std::uint8_t> scale_nearest(const std::vector<std::uint8_t>& rgb, int width, int height, int factor) {
  std::vector<std::uint8_t> out(std::size_t(width) * factor * height * factor * 3);
  const int ow = width * factor;
  for (int y = 0; y < height * factor; ++y) {
    for (int x = 0; x < ow; ++x) {
      // Integer division repeats each source pixel: with a factor of 3, output columns 0 to 2 read
      // column 0 and column 3 reads column 1.
      const std::uint8_t* src = rgb.data() + (std::size_t(y / factor) * width + x / factor) * 3;
      std::uint8_t* dst = out.data() + (std::size_t(y) * ow + x) * 3;
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
  return out;
}

std::string file_sha1(const std::string& path) {
  const std::string out = shell_output("sha1sum '" + path + "'", nullptr);
  // The digest is the first 40 characters; a file that cannot be read gives an empty string.
  return out.substr(0, 40);
}

void end_within(pid_t pid, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    siginfo_t info{};
    // WNOWAIT leaves the child's exit status in place for the caller's own wait. While the child
    // still runs, the call succeeds too, and si_pid stays 0 from the cleared struct.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
}

bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    // Opened afresh on each round, so text written since is seen; a file that does not exist yet
    // reads as empty.
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (content.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

}  // namespace gbavantro::testing

#include "host/support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = pclose(p);
  if (exit_code != nullptr) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1440x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (std::chrono::steady_clock::now() < until && poll(&p, 1, 100) >= 0) {
    if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
    char c = 0;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::string XServer::run(const std::string& command, int* exit_code) const {
  return shell_output("DISPLAY=" + display_ + " " + command + " 2>/dev/null", exit_code);
}

std::uint64_t XServer::find_window(const std::string& name, int timeout_ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    const std::string out = run("xdotool search --onlyvisible --name '" + name + "'");
    if (!out.empty()) return std::strtoull(out.c_str(), nullptr, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

void XServer::focus(std::uint64_t window) const {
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
  if (wi != std::string::npos) *w = std::atoi(out.c_str() + wi + 6);
  if (hi != std::string::npos) *h = std::atoi(out.c_str() + hi + 7);
}

Capture capture_window(const XServer& x, std::uint64_t window, const std::string& scratch_folder) {
  Capture c;
  const std::string path = scratch_folder + "/capture.ppm";
  x.run("import -window " + std::to_string(window) + " -depth 8 ppm:" + path);
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> c.width >> c.height >> maxval;
  in.get();
  if (!in || magic != "P6" || maxval != 255 || c.width <= 0 || c.height <= 0) return c;
  c.rgb.resize(std::size_t(c.width) * c.height * 3);
  in.read(reinterpret_cast<char*>(c.rgb.data()), static_cast<std::streamsize>(c.rgb.size()));
  c.ok = static_cast<bool>(in);
  return c;
}

std::vector<std::uint8_t> scale_nearest(const std::vector<std::uint8_t>& rgb, int width, int height, int factor) {
  std::vector<std::uint8_t> out(std::size_t(width) * factor * height * factor * 3);
  const int ow = width * factor;
  for (int y = 0; y < height * factor; ++y) {
    for (int x = 0; x < ow; ++x) {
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
  return out.substr(0, 40);
}

bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (content.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

}  // namespace gbavantro::testing

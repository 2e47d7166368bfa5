#include "text_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "launcher/core/launcher_i18n.h"

namespace text_log {

// Outside the anonymous namespace: the hook below appends to it.
std::vector<std::string> g_frame;

namespace {

std::vector<std::string> g_rows;
std::vector<ItemRect> g_rects;
int g_frame_number = 0;
int g_imgui_frame = -1;

// The label translated last and the item that was last when it was translated: the first item
// submitted after it is the one drawn with it.
std::string g_pending_label;
bool g_pending = false;
ImGuiID g_pending_id = 0;
ImRect g_pending_rect;
ImGuiWindow* g_pending_window = nullptr;

std::FILE* log_file() {
  static std::FILE* file = [] {
    const char* path = std::getenv("GBAVANTRO_TEST_TEXT_LOG");
    return path != nullptr && path[0] != '\0' ? std::fopen(path, "w") : nullptr;
  }();
  return file;
}

std::FILE* frame_time_file() {
  static std::FILE* file = [] {
    const char* path = std::getenv("GBAVANTRO_TEST_FRAME_LOG");
    return path != nullptr && path[0] != '\0' ? std::fopen(path, "w") : nullptr;
  }();
  return file;
}

void write_frame_time(int frame) {
  std::FILE* f = frame_time_file();
  timespec now {};
  if (f == nullptr || ::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return;
  std::fprintf(f, "%d %.3f\n", frame, static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6);
  std::fflush(f);
}

void write_line(const char* prefix, const std::string& text) {
  if (std::FILE* f = log_file()) {
    std::fprintf(f, "%s%s\n", prefix, text.c_str());
    std::fflush(f);
  }
}

bool same_rect(const ImRect& a, const ImRect& b) {
  return a.Min.x == b.Min.x && a.Min.y == b.Min.y && a.Max.x == b.Max.x && a.Max.y == b.Max.y;
}

// Records where the pending label's item went, once an item followed it.
void settle_pending() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g_pending || g == nullptr) return;
  const ImGuiLastItemData& last = g->LastItemData;
  if (g->CurrentWindow != g_pending_window) {
    // The window ended and took its last item with it: where that item lay is not known.
    g_pending = false;
    return;
  }
  if (last.ID == g_pending_id && same_rect(last.Rect, g_pending_rect)) return;
  g_pending = false;
  ItemRect r{g_pending_label, last.Rect.Min.x, last.Rect.Min.y, last.Rect.Max.x, last.Rect.Max.y};
  char line[96];
  std::snprintf(line, sizeof line, "@ %.0f %.0f %.0f %.0f ", static_cast<double>(r.x0), static_cast<double>(r.y0),
                static_cast<double>(r.x1), static_cast<double>(r.y1));
  write_line(line, r.label);
  g_rects.push_back(std::move(r));
}

// Dear ImGui's capture goes to a memory file of our own: it ends with each top-level window
// (and a buffer capture would be cleared there), a file keeps what was written.
int capture_fd() {
  static const int fd = static_cast<int>(::memfd_create("launcher_text_log", MFD_CLOEXEC));
  return fd;
}

// Moves what Dear ImGui logged since the last call into the frame's rows.
void pull_rendered() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  const int fd = capture_fd();
  if (g == nullptr || fd < 0) return;
  if (g->LogEnabled && g->LogFile != nullptr) std::fflush(g->LogFile);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size == 0) return;
  std::string all(static_cast<std::size_t>(st.st_size), '\0');
  const ssize_t got = ::pread(fd, all.data(), all.size(), 0);
  all.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  // Writes append (the capture file is opened for appending), so emptying it is safe.
  if (::ftruncate(fd, 0) != 0) return;
  std::string_view rest(all);
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\n');
    std::string row(rest.substr(0, cut));
    const std::size_t start = row.find_first_not_of(' ');
    if (start != std::string::npos) {
      row.erase(0, start);
      write_line("= ", row);
      g_rows.push_back(std::move(row));
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
}

// Dear ImGui logs an item's text while it draws the item, right after adding it: a write is
// the moment the first item that shows text after a label is the last item, so the label's
// rectangle is settled there (Dummy and other items without text never settle it).
ssize_t capture_write(void* cookie, const char* data, size_t size) {
  settle_pending();
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int capture_close(void* cookie) { return ::close(static_cast<int>(reinterpret_cast<intptr_t>(cookie))); }

void start_capture() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (g == nullptr || g->LogEnabled || g->CurrentWindow == nullptr || capture_fd() < 0) return;
  const int fd = ::dup(capture_fd());
  if (fd < 0) return;
  if (::fcntl(fd, F_SETFL, O_APPEND) != 0) {
    ::close(fd);
    return;
  }
  const cookie_io_functions_t io{nullptr, capture_write, nullptr, capture_close};
  std::FILE* f = ::fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), "a", io);
  if (f == nullptr) {
    ::close(fd);
    return;
  }
  std::setvbuf(f, nullptr, _IONBF, 0);  // every write reaches capture_write at once
  ImGui::LogBegin(ImGuiLogType_File, -1);
  g->LogFile = f;  // closed by Dear ImGui when the window ends
}

}  // namespace

void begin_frame() {
  // A label still pending here had no item after it in its frame: the last item now belongs to
  // the next frame (or to none), so the label gets no rectangle.
  pull_rendered();
  g_pending = false;
  g_frame.clear();
  g_rows.clear();
  g_rects.clear();
  ++g_frame_number;
  if (std::FILE* f = log_file()) {
    std::fprintf(f, "--- frame %d\n", g_frame_number);
    std::fflush(f);
  }
  write_frame_time(g_frame_number);
}

const std::vector<std::string>& frame_texts() { return g_frame; }

bool seen(std::string_view text) { return std::find(g_frame.begin(), g_frame.end(), text) != g_frame.end(); }

const std::vector<std::string>& rendered_rows() {
  pull_rendered();
  return g_rows;
}

bool shown(std::string_view text) {
  for (const std::string& row : rendered_rows())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

const std::vector<ItemRect>& item_rects() {
  settle_pending();
  return g_rects;
}

void write_log_line(const char* prefix, const std::string& text) { write_line(prefix, text); }

const ItemRect* rect_of(std::string_view label) {
  for (const ItemRect& r : item_rects())
    if (r.label == label) return &r;
  return nullptr;
}

void note_context();  // text_log_art.cpp

// Called for every label the views translate.
void note_label(const char* t) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (g != nullptr && ImGui::GetFrameCount() != g_imgui_frame) {
    g_imgui_frame = ImGui::GetFrameCount();
    begin_frame();
  }
  note_context();
  settle_pending();
  start_capture();
  g_frame.emplace_back(t);
  write_line("", g_frame.back());
  if (g != nullptr) {
    // Each labelled item starts a row of its own in the rendered log.
    g->LogLinePosY = -FLT_MAX;
    g_pending = true;
    g_pending_label = t;
    g_pending_id = g->LastItemData.ID;
    g_pending_rect = g->LastItemData.Rect;
    g_pending_window = g->CurrentWindow;
  }
}

}  // namespace text_log

extern "C" const char* launcher_i18n_language(void) { return "en"; }

extern "C" const char* launcher_i18n_text(const char* text) {
  const char* t = text != nullptr ? text : "";
  text_log::note_label(t);
  return t;
}

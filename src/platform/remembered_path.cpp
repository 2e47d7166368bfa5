/*
 * Reads and updates files whose first line is a path. Both directions go through remembered_line,
 * which splits that line from the mark and line end around it. remember_path compares the held
 * line with the new path first and writes only when they differ, building the new text from the
 * old so the rest of the file survives.
 */
#include "platform/remembered_path.h"

#include <cstdio>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/printable_text.h"

namespace gbavantro::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view without_mark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The held line and path name one file: the same text, or both existing and the same file.
bool names_same_file(const std::string& held, std::string_view path, const fs::path& relative_from) {
  if (held == path) return true;
  if (held.empty() || path.empty()) return false;
  const fs::path held_path(held);
  // Only the held line is taken from relative_from; a relative path argument is resolved against
  // the working directory.
  const fs::path from_file = held_path.is_relative() && !relative_from.empty() ? relative_from / held_path : held_path;
  std::error_code ec;
  const bool same = fs::equivalent(from_file, fs::path(path), ec);
  return same && !ec;
}

}  // namespace

RememberedLine remembered_line(std::string_view text) {
  text = without_mark(text);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  RememberedLine out;
  out.line.assign(text);
  out.holds_nul = text.find('\0') != std::string_view::npos;
  if (!out.holds_nul) out.path = out.line;
  return out;
}

std::string with_remembered_path(std::string_view text, std::string_view path) {
  const std::string_view body = without_mark(text);
  // The size difference is the length of the mark, or zero without one, so the mark is copied
  // through. With path "new", "old\r\nnote" becomes "new\r\nnote".
  std::string out(text.substr(0, text.size() - body.size()));
  out += path;
  const std::size_t end = body.find('\n');
  if (end == std::string_view::npos) return out + "\n";
  // The first line's own end, carriage returns included, then everything after it.
  std::size_t cr = end;
  while (cr > 0 && body[cr - 1] == '\r') --cr;
  out += body.substr(cr);
  return out;
}

std::string remembered_nul_text(const std::string& file, std::string_view line) {
  return printable(file) + ": the remembered path \"" + printable(line) + "\" holds a NUL byte; it is not used";
}

RememberedRead read_remembered_path(const char* prefix, const std::string& file) {
  RememberedRead out;
  std::string text;
  out.status = read_outside_text(prefix, file, kMaxTextFileSize, &text);
  if (out.status != TextRead::read) return out;
  out.line = remembered_line(text);
  // This report has its own kind, so an earlier misplaced report for the same file does not
  // silence it.
  if (out.line.holds_nul && first_report_of(file, "remembered NUL")) {
    std::fprintf(stderr, "%s %s\n", prefix, remembered_nul_text(file, out.line.line).c_str());
    std::fflush(stderr);
  }
  return out;
}

RememberOutcome remember_path(const std::string& file, std::string_view path, const fs::path& relative_from,
                              std::string* error) {
  std::string current;
  // Written as it stands when the current file cannot be read and so offers no mark, line end or
  // notes to keep.
  std::string text = std::string(path) + "\n";
  if (read_regular_text(file, kMaxTextFileSize, &current, nullptr)) {
    const RememberedLine held = remembered_line(current);
    // A line with a NUL has an empty held.path, which would equal an empty path; testing holds_nul
    // first forces the rewrite.
    if (!held.holds_nul && names_same_file(held.path, path, relative_from)) return RememberOutcome::unchanged;
    text = with_remembered_path(current, path);
  }
  return write_file_atomic(file, text, error) ? RememberOutcome::written : RememberOutcome::failed;
}

}  // namespace gbavantro::platform

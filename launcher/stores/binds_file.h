// The small text files of the binding stores: bounded whole-file reads, the line chunks a
// fixed-size line reader sees, and whole-file writes through the atomic writer. A write never
// leaves half a file; one that cannot happen leaves the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace binds_file {

// Binding files are a few kilobytes; anything past this is not one of ours and is not read.
inline constexpr std::size_t kMaxFileBytes = 1u << 20;

enum class ReadStatus : std::uint8_t {
  kOk,          // a regular file, read whole
  kAbsent,      // nothing at the path
  kUnreadable,  // something is there but could not be read: permission, I/O error, a folder,
                // a device or FIFO, or more than kMaxFileBytes
};

ReadStatus read_whole(const char* path, std::string* text);

// The text cut at line feeds (the line feed dropped), each line cut again into chunks of at most
// max_chars characters, as a reader with a fixed line buffer takes them. A NUL byte ends the
// text of its chunk. A final line feed does not start another chunk.
std::vector<std::string> chunks(std::string_view text, std::size_t max_chars);

// Writes text whole (sibling ".tmp", flush, rename). Refused when the path is empty or names
// something other than a regular file, or a file this process may not write: the old file then
// stays exactly as it was. Nothing is reported; the stores fail silently.
bool write_whole(const char* path, std::string_view text);

// Control characters (CR and LF among them) become spaces, so a value taken from a device or a
// caller can never add lines to a shared file.
std::string clean(std::string_view text);

// White-space helpers over the C locale's isspace, and over spaces and tabs only.
bool is_space(char c);
bool is_blank(char c);  // ' ' or '\t'
std::string_view trim(std::string_view s);
std::string_view trim_left(std::string_view s);
std::string_view trim_right(std::string_view s);
std::string_view trim_blanks(std::string_view s);  // spaces and tabs only
std::string lower(std::string_view s);
// At most n characters of s.
std::string_view cut(std::string_view s, std::size_t n);

// A decimal number as atoi reads it: leading white space, a sign, digits; 0 when none. Values
// past int32 saturate.
std::int32_t parse_int(std::string_view s);

// The key names every keyboard store accepts besides SDL's own (lower case, exact).
struct NameAlias {
  const char* name;
  std::int32_t code;
};
// enter/return, tab, space, lshift, rshift, lctrl, rctrl, backslash, escape/esc, backspace.
extern const NameAlias kKeyAliases[];
extern const std::size_t kKeyAliasCount;

// SDL's scancode for the name; when SDL has none, the name lower-cased (31 characters at most)
// looked up in kKeyAliases; 0 otherwise.
std::int32_t scancode_from_name(std::string_view name);
// SDL's name of the scancode, or "None" for 0 and for a code SDL cannot name.
std::string scancode_name_or_none(std::int32_t code);

}  // namespace binds_file

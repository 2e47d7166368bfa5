/*
 * Bounded copying and formatting into arrays the caller owns, plus null-tolerant text tests, with
 * no state kept between calls.
 */
#include "launcher/core/launcher_text.h"

#include <cstdarg>
#include <cstring>

namespace launcher_text {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void copy(char* dst, std::size_t size, const char* src) {
  if (dst == nullptr || size == 0) return;
  if (src == nullptr) src = "";
  const std::size_t n = strnlen(src, size - 1);
  // memmove allows src to overlap dst, and n is at most size - 1, which leaves room for the
  // terminator.
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

void format(char* dst, std::size_t size, const char* fmt, ...) {
  if (dst == nullptr || size == 0) return;
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(dst, size, fmt, args);
  va_end(args);
}

bool empty(const char* s) { return s == nullptr || s[0] == '\0'; }

bool equal_ignoring_case(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  // Equal only if both ended together; "ab" against "abc" fails here.
  return *a == *b;
}

}  // namespace launcher_text

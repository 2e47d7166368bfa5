// Text helpers of the launcher core: every text field of the records is a fixed array that is
// written with truncation and always NUL-terminated.
#pragma once

#include <cstddef>
#include <cstdio>

namespace launcher_text {

// Copies at most size-1 characters of src (null reads as "") and terminates.
void copy(char* dst, std::size_t size, const char* src);

template <std::size_t N>
void copy(char (&dst)[N], const char* src) {
  copy(dst, N, src);
}

// Formats into a fixed array with truncation.
void format(char* dst, std::size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

bool empty(const char* s);

// Equal ignoring ASCII case; null never equals anything.
bool equal_ignoring_case(const char* a, const char* b);

}  // namespace launcher_text

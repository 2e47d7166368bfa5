/*
 * Tests whether a name can serve as a C identifier or as a file stem. The two checks share the
 * ASCII digit test but differ in their rules: identifiers allow upper case and refuse a leading
 * digit and the listed keywords, while stems refuse upper case but accept both of those. Neither
 * says why a name failed.
 */
#include "c_names.h"

#include <algorithm>
#include <iterator>

namespace gbavantro::gen {
namespace {

// Keywords of C99 and C++20 that could be spelled by a configured category alone.
constexpr std::string_view kKeywords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const",
    "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return",
    "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int",
    "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
    "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires",
    "restrict", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast",
    "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef",
    "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t",
    "while", "xor", "xor_eq", "_Bool", "_Complex", "_Imaginary"};

// Explicit ranges keep the answer independent of the locale, unlike isalpha; the underscore counts
// as a letter.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_c_identifier(std::string_view name) {
  // Emptiness is tested first because front() on an empty view is undefined.
  if (name.empty() || !is_alpha(name.front())) return false;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return is_alpha(c) || is_digit(c); })) return false;
  // The match is exact and case-sensitive: "int" is refused, "Int" and "int_" pass.
  const auto is_keyword = [&](std::string_view k) { return k == name; };
  return std::none_of(std::begin(kKeywords), std::end(kKeywords), is_keyword);
}

// "7seg" and "int" pass; "Boot", "a-b" and the empty name fail.
bool is_file_stem(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
  });
}

}  // namespace gbavantro::gen

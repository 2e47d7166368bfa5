// The " <symbol+0xOFFSET>" annotations that trace lines carry beside guest addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "runtime/core/symbol_lookup.h"

namespace gbavantro {

constexpr std::size_t kAnnotationBytes = 96;

// Empty when no function symbol covers the address.
inline void function_annotation(char (&out)[kAnnotationBytes], std::uint32_t address) {
  std::int32_t offset = 0;
  const char* name = gba_symbol_lookup(address, &offset);
  if (name == nullptr) { out[0] = '\0'; return; }
  std::snprintf(out, sizeof out, " <%s+0x%X>", name, static_cast<unsigned>(offset));
}

// Empty when no data symbol covers the address.
inline void data_annotation(char (&out)[kAnnotationBytes], std::uint32_t address) {
  std::int32_t offset = 0;
  const char* name = gba_data_symbol_lookup(address, &offset);
  if (name == nullptr) { out[0] = '\0'; return; }
  std::snprintf(out, sizeof out, " <%s+0x%X>", name, static_cast<unsigned>(offset));
}

}  // namespace gbavantro

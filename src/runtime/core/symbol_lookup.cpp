// Nearest-symbol lookups over the registered sorted tables.
#include "runtime/core/symbol_lookup.h"

#include <algorithm>

namespace {

struct SymbolTable {
  const GbaSymbolEntry* entries = nullptr;
  uint32_t count = 0;
  bool empty() const { return entries == nullptr || count == 0; }
};

SymbolTable g_cart_functions;
SymbolTable g_bios_functions;
SymbolTable g_cart_data;

constexpr uint32_t kBiosEnd = 0x3FFFu;
constexpr uint32_t kUnsizedDataBytes = 32;  // extent of a data symbol without a size

// The entry at or below address, or null when the first entry lies above it.
const GbaSymbolEntry* nearest_at_or_below(const SymbolTable& table, uint32_t address) {
  const GbaSymbolEntry* end = table.entries + table.count;
  const GbaSymbolEntry* above = std::upper_bound(
      table.entries, end, address, [](uint32_t a, const GbaSymbolEntry& e) { return a < e.address; });
  return above == table.entries ? nullptr : above - 1;
}

void install(SymbolTable& table, const GbaSymbolEntry* entries, uint32_t count) {
  table.entries = count != 0 ? entries : nullptr;
  table.count = entries != nullptr ? count : 0;
}

inline void store_offset(int32_t* offset, uint32_t address, const GbaSymbolEntry& symbol) {
  if (offset != nullptr) *offset = static_cast<int32_t>(address - symbol.address);
}

}  // namespace

extern "C" {

void gba_symbol_register_cart(const GbaSymbolEntry* entries, uint32_t count) {
  install(g_cart_functions, entries, count);
}

void gba_symbol_register_bios(const GbaSymbolEntry* entries, uint32_t count) {
  install(g_bios_functions, entries, count);
}

void gba_data_symbol_register_cart(const GbaSymbolEntry* entries, uint32_t count) {
  install(g_cart_data, entries, count);
}

const char* gba_symbol_lookup(uint32_t address, int32_t* offset) {
  if (offset != nullptr) *offset = 0;
  if (address <= kBiosEnd && !g_bios_functions.empty()) {
    if (const GbaSymbolEntry* s = nearest_at_or_below(g_bios_functions, address)) {
      store_offset(offset, address, *s);
      if (s->name != nullptr) return s->name;
    }
  }
  if (g_cart_functions.empty()) return nullptr;
  // No upper bound: the size is not consulted, so an address far past the last function
  // still names it, with the distance as offset.
  const GbaSymbolEntry* s = nearest_at_or_below(g_cart_functions, address);
  if (s == nullptr) return nullptr;
  store_offset(offset, address, *s);
  return s->name;
}

const char* gba_data_symbol_lookup(uint32_t address, int32_t* offset) {
  if (offset != nullptr) *offset = 0;
  if (g_cart_data.empty()) return nullptr;
  const GbaSymbolEntry* s = nearest_at_or_below(g_cart_data, address);
  if (s == nullptr) return nullptr;
  const uint32_t extent = s->size != 0 ? s->size : kUnsizedDataBytes;
  if (address - s->address >= extent) return nullptr;
  store_offset(offset, address, *s);
  return s->name;
}

}  // extern "C"

// Registration of mod state providers and the writing side of the MODS payload.
#include <cstring>

#include "debug/snapshot/mod_state.h"

namespace gbavantro::debug {

namespace {

void set_error(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
}

bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Only ASCII counts: upper-case letters are refused, never folded.
bool is_valid_id(const char* id) {
  if (id == nullptr || !is_lower_or_digit(id[0])) return false;
  std::size_t length = 0;
  for (; id[length] != '\0'; ++length) {
    const char c = id[length];
    if (length == kMaxModStateIdLength) return false;
    if (!is_lower_or_digit(c) && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

}  // namespace

ModStateRegistry::ModStateRegistry() { entries.reserve(kMaxModStateProviders); }

bool ModStateRegistry::register_provider(const ModStateProvider& provider, std::string* error) {
  if (closed) {
    set_error(error, "mod state: registration is closed after first snapshot");
    return false;
  }
  if (entries.size() >= kMaxModStateProviders) {
    set_error(error, "mod state: provider limit reached");
    return false;
  }
  if (!is_valid_id(provider.id) || provider.save == nullptr || provider.validate == nullptr ||
      provider.restore == nullptr) {
    set_error(error, "mod state: invalid provider registration");
    return false;
  }
  for (const Entry& entry : entries) {
    if (entry.id == provider.id) {
      set_error(error, "mod state: duplicate provider id");
      return false;
    }
  }
  Entry& entry = entries.emplace_back(Entry{provider, provider.id});
  entry.provider.id = entry.id.c_str();
  return true;
}

bool ModStateRegistry::serialize(SnapshotWriter& writer, std::string* error) const {
  closed = true;  // also when this save fails: the catalog was offered to a snapshot
  writer.u32(kModsCatalogFormat);
  writer.u32(static_cast<std::uint32_t>(entries.size()));
  std::vector<std::uint8_t> payload;
  for (const Entry& entry : entries) {
    payload.clear();
    std::string reason;
    if (!entry.provider.save(entry.provider.user, &payload, &reason)) {
      // The mod's own reason when it gave one; a refusal is never reported as a blank.
      set_error(error, reason.empty() ? "mod state: provider save failed" : reason.c_str());
      return false;
    }
    if (payload.size() > kMaxModStatePayload) {
      set_error(error, "mod state: provider payload too large");
      return false;
    }
    writer.u16(static_cast<std::uint16_t>(entry.id.size()));
    writer.bytes(entry.id.data(), entry.id.size());
    writer.u32(entry.provider.schema_version);
    writer.u32(static_cast<std::uint32_t>(payload.size()));
    writer.bytes(payload.data(), payload.size());
  }
  return true;
}

bool ModStateRegistry::preflight(SnapshotReader& reader, std::string* error) const {
  closed = true;
  return parse_catalog(*this, reader, true, false, error);
}

bool ModStateRegistry::restore(SnapshotReader& reader, std::string* error) const {
  return parse_catalog(*this, reader, false, true, error);
}

ModStateRegistry& global_mod_state_registry() {
  // A function-local static: its creation is safe against concurrent first calls, and it is
  // destroyed at exit with its identifier copies.
  static ModStateRegistry registry;
  return registry;
}

bool register_mod_state_provider(const ModStateProvider& provider, std::string* error) {
  return global_mod_state_registry().register_provider(provider, error);
}

}  // namespace gbavantro::debug

// The reading side of the MODS payload, shared by preflight (validate) and restore (apply).
// Providers must appear in registration order with their schema versions, and each must consume
// its payload exactly: a provider that reads less or more than it wrote has misread it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug/snapshot/mod_state.h"

namespace gbavantro::debug {

namespace {

bool refuse(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

// Restoring happens after the machine state was overwritten: there is nothing to go back to.
[[noreturn]] void abort_restore(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  std::fprintf(stderr, "%s\n", text);
  std::abort();
}

}  // namespace

bool parse_catalog(const ModStateRegistry& registry, SnapshotReader& reader, bool validate, bool restore,
                   std::string* error) {
  const std::uint32_t format = reader.u32();
  const std::uint32_t count = reader.u32();
  if (format != kModsCatalogFormat || !reader.ok || count != registry.entries.size()) {
    return refuse(error, "mod state: catalog format or provider count mismatch");
  }

  std::vector<std::uint8_t> payload;
  for (const ModStateRegistry::Entry& entry : registry.entries) {
    const std::uint16_t id_length = reader.u16();
    char id[kMaxModStateIdLength];
    if (!reader.ok || id_length > kMaxModStateIdLength || reader.remaining() < id_length) {
      return refuse(error, "mod state: invalid provider id in snapshot");
    }
    reader.bytes(id, id_length);

    const std::uint32_t schema = reader.u32();
    const std::uint32_t length = reader.u32();
    if (!reader.ok || length > kMaxModStatePayload || reader.remaining() < length) {
      return refuse(error, "mod state: invalid provider payload length");
    }
    if (id_length != entry.id.size() || std::memcmp(id, entry.id.data(), id_length) != 0 ||
        schema != entry.provider.schema_version) {
      return refuse(error, "mod state: provider catalog/schema mismatch");
    }

    // The provider reads its own copy, so it can never see past its payload into the next one.
    payload.resize(length);
    reader.bytes(payload.data(), length);
    SnapshotReader payload_reader(payload.data(), payload.size());
    if (validate) {
      std::string reason;
      const bool accepted = entry.provider.validate(entry.provider.user, &payload_reader, &reason);
      if (!accepted || !payload_reader.ok || !payload_reader.at_end()) {
        if (error != nullptr) *error = reason.empty() ? "mod state: provider payload rejected" : reason;
        return false;
      }
    }
    if (restore) {
      entry.provider.restore(entry.provider.user, &payload_reader);
      if (!payload_reader.ok || !payload_reader.at_end()) abort_restore(error, "mod state: provider payload rejected");
    }
  }
  if (!reader.at_end()) return refuse(error, "mod state: trailing data in MODS section");
  return true;
}

}  // namespace gbavantro::debug

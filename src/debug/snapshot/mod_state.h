// Mod state that travels with a save state. A mod registers a provider (identifier, schema
// version, callbacks that write, check and apply its payload); the registry writes every
// provider's payload into the container's "MODS" section, checks a stored section completely
// before a load changes anything, and hands each provider its payload once the machine has been
// restored.
//
// MODS payload, little-endian, no padding:
//   u32 format (1) | u32 provider count | per provider, in registration order:
//   u16 id length (<= 64) | id bytes | u32 schema version | u32 payload length (<= 4 MiB) | payload
//
// Registration closes at the first snapshot that consults the registry, so the catalog a state
// was written with cannot change under a running game. No lock: providers register at start-up
// on the thread that later saves and loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debug/snapshot/snapshot_io.h"

namespace gbavantro::debug {

struct ModStateProvider {
  const char* id = nullptr;  // 1-64 of [a-z0-9._-], first [a-z0-9]; copied at registration
  std::uint32_t schema_version = 0;
  void* user = nullptr;  // first argument of every callback
  // Appends the payload to the empty vector; false fails the save (the text is the mod's).
  bool (*save)(void* user, std::vector<std::uint8_t>* payload, std::string* error) = nullptr;
  // Checks a stored payload without applying it; it must consume the payload exactly.
  bool (*validate)(void* user, SnapshotReader* reader, std::string* error) = nullptr;
  // Applies a payload validate accepted; it must consume it exactly.
  void (*restore)(void* user, SnapshotReader* reader) = nullptr;
};

inline constexpr std::size_t kMaxModStateProviders = 32;
inline constexpr std::size_t kMaxModStateIdLength = 64;
inline constexpr std::uint32_t kMaxModStatePayload = 0x400000;  // 4 MiB per provider
inline constexpr std::uint32_t kModsCatalogFormat = 1;

class ModStateRegistry {
 public:
  struct Entry {
    ModStateProvider provider;  // provider.id points at `id` below
    std::string id;
  };

  // Registration order; never more than kMaxModStateProviders, so the storage reserved up front
  // never moves and each entry's id pointer stays valid.
  std::vector<Entry> entries;
  // Set by serialize and preflight, never cleared.
  mutable bool closed = false;

  ModStateRegistry();
  ModStateRegistry(const ModStateRegistry&) = delete;
  ModStateRegistry& operator=(const ModStateRegistry&) = delete;

  bool active() const { return !entries.empty(); }

  bool register_provider(const ModStateProvider& provider, std::string* error);
  // Appends the MODS payload. On failure the writer holds a partial payload to discard.
  bool serialize(SnapshotWriter& writer, std::string* error) const;
  // Checks a MODS payload completely through the validate callbacks; changes nothing but closed.
  bool preflight(SnapshotReader& reader, std::string* error) const;
  // Applies a MODS payload through the restore callbacks. A provider that breaks the exact
  // consumption rule here ends the process: the machine is already half restored.
  bool restore(SnapshotReader& reader, std::string* error) const;
};

// The one reader of a MODS payload: validate mode for preflight, restore mode for restore.
bool parse_catalog(const ModStateRegistry& registry, SnapshotReader& reader, bool validate, bool restore,
                   std::string* error);

// The process-wide registry every snapshot context of the game runner names.
ModStateRegistry& global_mod_state_registry();
// The entry point for mods: register_provider on the process-wide registry.
bool register_mod_state_provider(const ModStateProvider& provider, std::string* error);

}  // namespace gbavantro::debug

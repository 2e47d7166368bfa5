// The mod-state registry: registration rules, the MODS payload it writes, and the checks of a
// stored catalog, on their own and inside the container.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "debug/snapshot/mod_state.h"
#include "debug/snapshot/snapshot.h"
#include "debug/snapshot/support/container_builder.h"
#include "debug/snapshot/support/test_machine.h"
#include "debug/snapshot/support/test_provider.h"

namespace gbavantro::testing {
namespace {

using debug::ModStateRegistry;
using debug::SnapshotReader;
using debug::SnapshotWriter;
using Bytes = std::vector<std::uint8_t>;

// An empty string stands for acceptance and anything else is the registry's reason, so a refusal
// that left no reason would read here as success.
std::string register_id(ModStateRegistry& registry, TestProvider& provider) {
  std::string error;
  return registry.register_provider(provider.record(), &error) ? "" : error;
}

// Serializing closes registration even through this const reference, so a test must register its
// providers before it calls this. The check is an EXPECT because gtest's ASSERT macros need a
// function that returns void; after a failure the partly filled buffer is still returned.
Bytes written(const ModStateRegistry& registry) {
  SnapshotWriter w;
  EXPECT_TRUE(registry.serialize(w, nullptr));
  return w.buffer;
}

// Each call reads from the first byte with a fresh reader, so one registry can check many
// payloads. Like a save, it closes registration.
std::string preflight(const ModStateRegistry& registry, const Bytes& payload) {
  SnapshotReader r(payload.data(), payload.size());
  std::string error;
  return registry.preflight(r, &error) ? "" : error;
}

TEST(ModStateRegistry, IdentifiersFollowTheirCharacterRules) {
  const std::string max_id(64, 'a');
  // Each id gets a registry of its own, so no result depends on earlier entries. The accepted set
  // pins the upper length of 64 and a leading digit, and shows that dash, dot and underscore are
  // fine after the first character.
  for (const std::string& id : {std::string("a"), std::string("9"), max_id, std::string("my-mod.v2_x")}) {
    ModStateRegistry registry;
    TestProvider p{id};
    EXPECT_EQ(register_id(registry, p), "") << id;
  }
  // The same three punctuation marks are refused in first place, as are upper case, spaces,
  // slashes, the empty string and a length of 65.
  for (const std::string& id : {std::string("Abc"), std::string("a b"), std::string("a/b"), std::string("-a"),
                                std::string(".a"), std::string("_a"), std::string(""), std::string(65, 'a')}) {
    ModStateRegistry registry;
    TestProvider p{id};
    EXPECT_EQ(register_id(registry, p), "mod state: invalid provider registration") << '"' << id << '"';
  }
  ModStateRegistry registry;
  TestProvider p{"ok"};
  debug::ModStateProvider record = p.record();
  // The id is valid here, so the missing callback alone causes the refusal.
  record.restore = nullptr;
  std::string error;
  EXPECT_FALSE(registry.register_provider(record, &error));
  EXPECT_EQ(error, "mod state: invalid provider registration");
  // Taking the record afresh brings the restore callback back, which leaves the null id as the
  // only defect. The null error pointer shows that a refusal needs nowhere to put its reason.
  record = p.record();
  record.id = nullptr;
  EXPECT_FALSE(registry.register_provider(record, nullptr));
}

TEST(ModStateRegistry, DuplicatesAndTheThirtyThirdProviderAreRefused) {
  ModStateRegistry registry;
  // A registered record leads back to its provider object, so the objects must not move while the
  // list grows. A deque keeps the addresses of its elements on emplace_back, where a vector would
  // relocate them.
  std::deque<TestProvider> providers;
  for (int i = 0; i < 32; ++i) {
    providers.emplace_back("p" + std::to_string(i));
    ASSERT_EQ(register_id(registry, providers.back()), "") << i;
  }
  // p0 to p31 fill the 32 places. This id is new and well formed, so only the limit can refuse it.
  TestProvider extra{"extra"};
  EXPECT_EQ(register_id(registry, extra), "mod state: provider limit reached");

  ModStateRegistry small;
  // The schemas differ on purpose: the id alone decides what counts as a duplicate.
  TestProvider first{"same", 1};
  TestProvider second{"same", 2};
  EXPECT_EQ(register_id(small, first), "");
  EXPECT_EQ(register_id(small, second), "mod state: duplicate provider id");
}

TEST(ModStateRegistry, KeepsItsOwnCopyOfTheIdentifier) {
  ModStateRegistry registry;
  auto provider = std::make_unique<TestProvider>("transient");
  std::string id = "transient";
  debug::ModStateProvider record = provider->record();
  // The record points into a local string that is overwritten after registration. An entry that
  // kept this pointer would show the new text or dangle, so the pointer in the stored record must
  // lead to the registry's own copy.
  record.id = id.c_str();
  ASSERT_TRUE(registry.register_provider(record, nullptr));
  id.assign("overwritten");
  EXPECT_STREQ(registry.entries[0].provider.id, "transient");
  EXPECT_EQ(registry.entries[0].id, "transient");
}

TEST(ModStateRegistry, PayloadListsProvidersInRegistrationOrder) {
  ModStateRegistry registry;
  TestProvider a{"alpha", 7, {1, 2, 3}};
  TestProvider b{"b", 9, {}};
  register_id(registry, a);
  register_id(registry, b);
  // Integers are little-endian. After the 8-byte head each provider has a 2-byte id length, the
  // id, a 4-byte schema, a 4-byte payload length and the payload: 2+5+4+4+3 = 18 bytes for alpha
  // and 2+1+4+4+0 = 11 for b, 37 in all.
  const Bytes expected = {1, 0, 0, 0, 2, 0, 0, 0,                      // format, count
                          5, 0, 'a', 'l', 'p', 'h', 'a', 7, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3,  // alpha
                          1, 0, 'b', 9, 0, 0, 0, 0, 0, 0, 0};          // b, empty payload
  EXPECT_EQ(written(registry), expected);
  EXPECT_EQ(preflight(registry, expected), "");
  // The save above did not call validate; the single call comes from the preflight.
  EXPECT_EQ(a.validate_calls, 1);

  SnapshotReader r(expected.data(), expected.size());
  EXPECT_TRUE(registry.restore(r, nullptr));
  EXPECT_EQ(a.restored, (Bytes{1, 2, 3}));
  // A provider with an empty payload still gets its restore call.
  EXPECT_EQ(b.restore_calls, 1);
}

TEST(ModStateRegistry, EmptyRegistryWritesAndAcceptsOnlyAnEmptyCatalog) {
  ModStateRegistry registry;
  EXPECT_EQ(written(registry), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(preflight(registry, Bytes{1, 0, 0, 0, 0, 0, 0, 0}), "");
  EXPECT_EQ(preflight(registry, Bytes{1, 0, 0, 0, 1, 0, 0, 0}), "mod state: catalog format or provider count mismatch");
  EXPECT_EQ(preflight(registry, Bytes{2, 0, 0, 0, 0, 0, 0, 0}), "mod state: catalog format or provider count mismatch");
  // The count lacks its last byte. Missing bytes read as zero, so the value would still match an
  // empty registry; the refusal has to come from noticing the short read.
  EXPECT_EQ(preflight(registry, Bytes{1, 0, 0, 0, 0, 0, 0}), "mod state: catalog format or provider count mismatch");
  EXPECT_EQ(preflight(registry, Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0}), "mod state: trailing data in MODS section");
}

TEST(ModStateRegistry, PayloadSizeLimitIsFourMebibytes) {
  ModStateRegistry registry;
  TestProvider p{"big", 1, Bytes(debug::kMaxModStatePayload, 0x5A)};
  register_id(registry, p);
  SnapshotWriter w;
  EXPECT_TRUE(registry.serialize(w, nullptr));
  // The provider's data is read at each save, so growing it after registration takes it from
  // exactly the limit to one byte over.
  p.data.push_back(0);
  std::string error;
  EXPECT_FALSE(registry.serialize(w, &error));
  EXPECT_EQ(error, "mod state: provider payload too large");
}

TEST(ModStateRegistry, SaveFailurePassesTheProvidersReasonOn) {
  ModStateRegistry registry;
  TestProvider p{"failing"};
  p.fail_save = true;
  p.reason = "mine: no state yet";
  register_id(registry, p);
  SnapshotWriter w;
  std::string error;
  EXPECT_FALSE(registry.serialize(w, &error));
  EXPECT_EQ(error, "mine: no state yet");
  p.reason.clear();
  EXPECT_FALSE(registry.serialize(w, &error));
  EXPECT_EQ(error, "mod state: provider save failed") << "a silent refusal still gets a reason";
}

TEST(ModStateRegistry, CatalogChecksFindEveryMismatch) {
  ModStateRegistry registry;
  TestProvider a{"alpha", 1, {1, 2}};
  TestProvider b{"beta", 1, {3}};
  register_id(registry, a);
  register_id(registry, b);
  const Bytes good = written(registry);

  // The same two providers in the other order do not fit: the catalog is compared position by
  // position, and alpha is stored where this registry has beta.
  ModStateRegistry swapped;
  register_id(swapped, b);
  register_id(swapped, a);
  EXPECT_EQ(preflight(swapped, good), "mod state: provider catalog/schema mismatch");

  // Ids and order match this time. The stored catalog has schema 1 for beta, so the 2 alone causes
  // the mismatch.
  b.schema = 2;
  ModStateRegistry newer;
  register_id(newer, a);
  register_id(newer, b);
  EXPECT_EQ(preflight(newer, good), "mod state: provider catalog/schema mismatch");
  b.schema = 1;

  Bytes long_id = good;
  long_id[8] = 65;  // alpha's id length
  EXPECT_EQ(preflight(registry, long_id), "mod state: invalid provider id in snapshot");
  Bytes past_end = good;
  // A length of 60 is within the limit of 64, but the payload is cut to 20 bytes and only 10 of
  // them follow the length field. The bytes left have to be checked as well as the limit.
  past_end[8] = 60;
  EXPECT_EQ(preflight(registry, Bytes(past_end.begin(), past_end.begin() + 20)),
            "mod state: invalid provider id in snapshot");
  Bytes huge_payload = good;
  // Alpha's payload length starts at offset 19, and this sets its third byte: 0x410002 is
  // 4,259,842, above the limit of 4,194,304.
  huge_payload[8 + 2 + 5 + 4 + 2] = 0x41;  // alpha's payload length above 4 MiB
  EXPECT_EQ(preflight(registry, huge_payload), "mod state: invalid provider payload length");
  Bytes overlong = good;
  // 200 is far below the limit, yet only 17 bytes of the 40-byte payload follow the length field.
  overlong[8 + 2 + 5 + 4] = 200;
  EXPECT_EQ(preflight(registry, overlong), "mod state: invalid provider payload length");
  Bytes trailing = good;
  trailing.push_back(0);
  EXPECT_EQ(preflight(registry, trailing), "mod state: trailing data in MODS section");
}

TEST(ModStateRegistry, ValidateMustConsumeItsPayloadExactly) {
  ModStateRegistry registry;
  TestProvider p{"exact", 1, {1, 2, 3, 4}};
  register_id(registry, p);
  const Bytes good = written(registry);
  // Reading one byte too few is refused just like reading one too many, so bytes left over are an
  // error too.
  for (int delta : {-1, 1}) {
    p.read_delta = delta;
    EXPECT_EQ(preflight(registry, good), "mod state: provider payload rejected") << delta;
  }
  // With the delta back at zero the refusal comes from validate itself. It gets the registry's
  // general message until the provider supplies a reason.
  p.read_delta = 0;
  p.fail_validate = true;
  EXPECT_EQ(preflight(registry, good), "mod state: provider payload rejected");
  p.reason = "exact: bad checksum";
  EXPECT_EQ(preflight(registry, good), "exact: bad checksum");
}

// Preflight is where a bad payload can still be turned down with an error. A provider that
// misreads during restore ends the process instead of returning false. EXPECT_DEATH runs the call
// in a child process and matches the message against its stderr.
TEST(ModStateRegistryDeathTest, RestoreThatMisreadsItsPayloadEndsTheProcess) {
  ModStateRegistry registry;
  TestProvider p{"exact", 1, {1, 2, 3, 4}};
  register_id(registry, p);
  const Bytes good = written(registry);
  p.read_delta = -1;
  SnapshotReader r(good.data(), good.size());
  EXPECT_DEATH(registry.restore(r, nullptr), "mod state: provider payload rejected");
}

TEST(ModStateRegistry, RegistrationClosesAtTheFirstSaveOrPreflightEvenAFailedOne) {
  ModStateRegistry saved;
  TestProvider p{"p"};
  p.fail_save = true;
  register_id(saved, p);
  SnapshotWriter w;
  EXPECT_FALSE(saved.serialize(w, nullptr));
  TestProvider late{"late"};
  EXPECT_EQ(register_id(saved, late), "mod state: registration is closed after first snapshot");

  ModStateRegistry checked;
  // One byte is too short for the 8-byte catalog head, so this preflight fails and must still
  // close registration.
  EXPECT_NE(preflight(checked, Bytes{9}), "");
  EXPECT_EQ(register_id(checked, late), "mod state: registration is closed after first snapshot");

  ModStateRegistry restored;
  SnapshotReader r(nullptr, 0);
  // The result is ignored because only the effect on registration matters here.
  restored.restore(r, nullptr);
  EXPECT_EQ(register_id(restored, late), "") << "restore alone does not close registration";
}

TEST(ModStateRegistry, GlobalRegistryIsOneObject) {
  EXPECT_EQ(&debug::global_mod_state_registry(), &debug::global_mod_state_registry());
  TestProvider p{"global-one"};
  EXPECT_TRUE(debug::register_mod_state_provider(p.record(), nullptr));
  // The global registry lives as long as the process, so this count holds only while no other test
  // in the same process registers with it.
  EXPECT_EQ(debug::global_mod_state_registry().entries.size(), 1u);
}

// ---- Inside the container ---------------------------------------------------------------------

class ModsInContainer : public ::testing::Test {
 protected:
  // Different seeds keep source and target apart, so a load has something to change. The CPU state
  // is global and shared by both machines, which is why scramble_cpu takes no machine.
  void SetUp() override {
    scramble(source, 3);
    scramble(target, 4);
    scramble_cpu(3);
    provider.data = {9, 8, 7};
    ASSERT_TRUE(registry.register_provider(provider.record(), nullptr));
  }

  TestMachine source;
  TestMachine target;
  TestProvider provider{"racer-ghost"};
  // Declared after the provider so that it is destroyed first and its entries never outlive the
  // object they refer to.
  ModStateRegistry registry;
};

TEST_F(ModsInContainer, ActiveRegistryAddsTheSectionAndRestoresItLast) {
  Bytes state;
  ASSERT_TRUE(debug::save_state_bytes(&state, source.context(kTestRomSha1, &registry), nullptr));
  const ContainerParts parts = ContainerParts::parse(state);
  ASSERT_EQ(parts.sections.size(), 8u);
  EXPECT_EQ(parts.sections.back().first, "MODS");
  EXPECT_EQ(parts.sections.back().second, written(registry));

  provider.data = {1, 1, 1};  // what the running mod holds now; the state carries 9 8 7
  ASSERT_TRUE(debug::load_state_bytes(state.data(), state.size(), target.context(kTestRomSha1, &registry), nullptr));
  EXPECT_EQ(provider.restored, (Bytes{9, 8, 7}));
}

TEST_F(ModsInContainer, FailingProviderSaveLeavesTheOutputUntouched) {
  provider.fail_save = true;
  provider.reason = "ghost: not ready";
  // The 42 is a marker: a save that cleared or partly filled the output before failing would lose
  // it.
  Bytes out = {42};
  std::string error;
  EXPECT_FALSE(debug::save_state_bytes(&out, source.context(kTestRomSha1, &registry), &error));
  EXPECT_EQ(error, "ghost: not ready");
  EXPECT_EQ(out, Bytes{42});
}

TEST_F(ModsInContainer, StatesThatDoNotFitTheRunningModsAreRefusedBeforeAnythingChanges) {
  const Bytes plain = saved_state(source);
  Bytes with_mods;
  ASSERT_TRUE(debug::save_state_bytes(&with_mods, source.context(kTestRomSha1, &registry), nullptr));
  ContainerParts legacy = ContainerParts::parse(plain);
  legacy.version = 1;

  // Only the third case gets as far as validate. The first two are turned down for the missing
  // section or the version, as their messages show.
  provider.fail_validate = true;
  struct Case {
    Bytes bytes;
    const char* message;
  } cases[] = {
      {plain, "snapshot: missing MODS section for active mod catalog"},
      {legacy.bytes(), "snapshot: legacy v1 has no MODS migration for active mod catalog"},
      {with_mods, "mod state: provider payload rejected"},
  };
  for (const Case& c : cases) {
    const Bytes before = fingerprint(target);
    std::string error;
    EXPECT_FALSE(debug::load_state_bytes(c.bytes.data(), c.bytes.size(), target.context(kTestRomSha1, &registry),
                                         &error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(fingerprint(target), before);
  }
  EXPECT_EQ(provider.restore_calls, 0);
}

TEST_F(ModsInContainer, WithoutARegistryAModsSectionIsCheckedButNeverApplied) {
  ModStateRegistry empty;
  Bytes state;
  ASSERT_TRUE(debug::save_state_bytes(&state, source.context(kTestRomSha1, &empty), nullptr));
  ASSERT_EQ(ContainerParts::parse(state).sections.size(), 7u) << "an empty registry writes no MODS";

  ContainerParts parts = ContainerParts::parse(state);
  // A save with an empty registry writes no MODS section, so a catalog of format 1 and count 0 is
  // appended by hand to reach that path.
  parts.sections.push_back({"MODS", Bytes{1, 0, 0, 0, 0, 0, 0, 0}});
  const Bytes with_empty_catalog = parts.bytes();
  EXPECT_TRUE(debug::load_state_bytes(with_empty_catalog.data(), with_empty_catalog.size(),
                                      target.context(kTestRomSha1, nullptr), nullptr));
  EXPECT_TRUE(debug::load_state_bytes(with_empty_catalog.data(), with_empty_catalog.size(),
                                      target.context(kTestRomSha1, &empty), nullptr));
  EXPECT_TRUE(empty.closed) << "examining a MODS section closes registration";
}

}  // namespace
}  // namespace gbavantro::testing

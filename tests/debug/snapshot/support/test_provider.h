// A mod state provider for tests: saves a fixed byte run, and can be told to fail, to write its
// own reason, or to read one byte less or more than its payload.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "debug/snapshot/mod_state.h"

namespace gbavantro::testing {

struct TestProvider {
  explicit TestProvider(std::string provider_id, std::uint32_t schema_version = 1,
                        std::vector<std::uint8_t> bytes = {})
      : id(std::move(provider_id)), schema(schema_version), data(std::move(bytes)) {}

  std::string id;
  std::uint32_t schema = 1;
  std::vector<std::uint8_t> data;
  bool fail_save = false;
  bool fail_validate = false;
  std::string reason;   // written by a failing save or validate when not empty
  int read_delta = 0;   // validate and restore read data.size() + read_delta bytes
  std::vector<std::uint8_t> restored;
  int restore_calls = 0;
  int validate_calls = 0;

  static bool save(void* user, std::vector<std::uint8_t>* out, std::string* error) {
    auto* self = static_cast<TestProvider*>(user);
    if (self->fail_save) {
      if (!self->reason.empty()) *error = self->reason;
      return false;
    }
    out->insert(out->end(), self->data.begin(), self->data.end());
    return true;
  }

  static std::vector<std::uint8_t> read(TestProvider& self, debug::SnapshotReader& r) {
    std::vector<std::uint8_t> bytes;
    const auto count = static_cast<std::int64_t>(self.data.size()) + self.read_delta;
    for (std::int64_t i = 0; i < count; ++i) bytes.push_back(r.u8());
    return bytes;
  }

  static bool validate(void* user, debug::SnapshotReader* r, std::string* error) {
    auto* self = static_cast<TestProvider*>(user);
    ++self->validate_calls;
    read(*self, *r);
    if (self->fail_validate && !self->reason.empty()) *error = self->reason;
    return !self->fail_validate;
  }

  static void restore(void* user, debug::SnapshotReader* r) {
    auto* self = static_cast<TestProvider*>(user);
    ++self->restore_calls;
    self->restored = read(*self, *r);
  }

  debug::ModStateProvider record() {
    debug::ModStateProvider p;
    p.id = id.c_str();
    p.schema_version = schema;
    p.user = this;
    p.save = &TestProvider::save;
    p.validate = &TestProvider::validate;
    p.restore = &TestProvider::restore;
    return p;
  }
};

}  // namespace gbavantro::testing

// A mods host for tests: packages, features, options, resources and failed packages held in
// vectors, every call recorded, and refusals on demand. table() hands out the launcher's table
// with the chosen groups of entries present.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "launcher/core/launcher_mod_records.h"

namespace fake_mods {

// Stands in for a mods host behind the launcher's callback table, with its contents held in
// vectors and maps that a test fills directly or through the add functions. table() builds the
// callbacks, and each one finds its host again through the user data pointer. Getters copy records
// out by index, while actions first write a line to the call log and then succeed or refuse as the
// test has chosen. A test can therefore check both what the launcher asked for and how it handles
// a refusal.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
  // Text longer than the field is cut to N - 1 characters and still terminated.
  std::snprintf(field, N, "%s", text.c_str());
}

// Holds plain data with no checks of its own: a feature may name a package that was never added.
struct FakeModHost {
  std::vector<VantroLauncherCModPackage> packages;
  std::vector<VantroLauncherCModFeature> features;
  std::vector<VantroLauncherCModIssue> failed;
  std::map<std::string, std::vector<VantroLauncherCModOption>> options;  // by package or "package/feature"
  std::map<std::string, std::vector<VantroLauncherCModChoice>> choices;  // by option id
  std::map<std::string, std::vector<VantroLauncherCModResource>> resources;  // by "package/feature"
  std::vector<std::string> calls;  // "set_feature_enabled pkg feat 1", "install path" ...
  int set_feature_calls = 0;
  // With 2, the second call fails and the first and third succeed. 0 matches no call, because the
  // counter is already 1 when the first one is compared.
  int refuse_set_feature_call = 0;  // 1-based: that set_feature_enabled call is refused
  bool refuse_all = false;          // every action refused
  // Set by the test. A refused action does not write it.
  std::string error;                // last_error's text

  // The pointer has to be the host address that table() stored, since the cast cannot check it.
  static FakeModHost& of(void* u) { return *static_cast<FakeModHost*>(u); }
  void record(const std::string& call) { calls.push_back(call); }
  // Gives null when no feature has both ids. The pointer leads into the vector, so adding a
  // feature can invalidate it.
  VantroLauncherCModFeature* feature(const char* pkg, const char* id) {
    for (auto& f : features)
      if (std::strcmp(f.package_id, pkg) == 0 && std::strcmp(f.id, id) == 0) return &f;
    return nullptr;
  }

  // Use the returned reference before the next call: another push_back can move the vector's
  // storage.
  VantroLauncherCModPackage& add_package(const std::string& id, const std::string& name, const std::string& version) {
    VantroLauncherCModPackage p{};
    put(p.id, id), put(p.name, name), put(p.version, version);
    packages.push_back(p);
    return packages.back();
  }
  VantroLauncherCModFeature& add_feature(const std::string& pkg, const std::string& id, const std::string& name,
                                         const std::string& group = "") {
    VantroLauncherCModFeature f{};
    put(f.package_id, pkg), put(f.id, id), put(f.name, name), put(f.group, group);
    features.push_back(f);
    return features.back();
  }
};

// Bits to be combined with |, so kPackages | kFailed is 5. kAll is the sum 1 + 2 + 4 + 8 + 16, and
// a new group has to be added to it.
enum Entries : unsigned {
  kPackages = 1,   // package_count, get_package (and the package actions)
  kFeatures = 2,   // the feature entries
  kFailed = 4,     // failed_package_count, get_failed_package
  kLastError = 8,  // last_error
  kApply = 16,     // apply_for_play
  kAll = 31,
};

// Entries of a group that was not asked for stay null from the initialiser, which is how a test
// offers a host without them. The table holds only the host's address, so the host has to outlive
// it and stay in place.
inline VantroLauncherCModCallbacks table(FakeModHost& host, unsigned entries = kAll, int conceal = 0) {
  VantroLauncherCModCallbacks t{};
  t.user_data = &host;
  t.conceal_hidden = conceal;
  if (entries & kPackages) {
    // The lambdas capture nothing, which lets them convert to plain function pointers; the host
    // arrives through u.
    t.package_count = [](void* u) { return static_cast<int32_t>(FakeModHost::of(u).packages.size()); };
    t.get_package = [](void* u, int32_t i, VantroLauncherCModPackage* out) {
      auto& h = FakeModHost::of(u);
      // The negative check comes first so that the cast to size_t below cannot turn -1 into a huge
      // index. A refused index leaves the output untouched.
      if (i < 0 || i >= static_cast<int32_t>(h.packages.size())) return 0;
      *out = h.packages[static_cast<size_t>(i)];
      return 1;
    };
  }
  if (entries & kFeatures) {
    t.feature_count = [](void* u) { return static_cast<int32_t>(FakeModHost::of(u).features.size()); };
    t.get_feature = [](void* u, int32_t i, VantroLauncherCModFeature* out) {
      auto& h = FakeModHost::of(u);
      if (i < 0 || i >= static_cast<int32_t>(h.features.size())) return 0;
      *out = h.features[static_cast<size_t>(i)];
      return 1;
    };
    t.get_feature_option = [](void* u, const char* pkg, const char* id, int32_t i, VantroLauncherCModOption* out) {
      // Looking up an unknown key adds an empty list, so a feature without options simply refuses
      // index 0.
      auto& list = FakeModHost::of(u).options[std::string(pkg) + "/" + id];
      if (i < 0 || i >= static_cast<int32_t>(list.size())) return 0;
      *out = list[static_cast<size_t>(i)];
      return 1;
    };
    t.get_feature_option_choice = [](void* u, const char*, const char*, const VantroLauncherCModOption* o, int32_t i,
                                     VantroLauncherCModChoice* out) {
      // Choices are found by option id alone, so options with the same id in different features
      // share one list.
      auto& list = FakeModHost::of(u).choices[o->id];
      if (i < 0 || i >= static_cast<int32_t>(list.size())) return 0;
      *out = list[static_cast<size_t>(i)];
      return 1;
    };
    t.set_feature_enabled = [](void* u, const char* pkg, const char* id, int32_t on) {
      auto& h = FakeModHost::of(u);
      // Recorded before the refusal check, so the log also shows the calls that were turned down.
      h.record("set_feature_enabled " + std::string(pkg) + " " + id + " " + std::to_string(on));
      ++h.set_feature_calls;
      if (h.refuse_all || h.set_feature_calls == h.refuse_set_feature_call) return 0;
      // An unknown feature changes nothing but still reports success.
      if (auto* f = h.feature(pkg, id)) f->enabled = on;
      return 1;
    };
    t.set_feature_option = [](void* u, const char* pkg, const char* id, const VantroLauncherCModOption* o,
                              const char* value) {
      auto& h = FakeModHost::of(u);
      h.record("set_feature_option " + std::string(pkg) + " " + id + " " + o->id + " " + value);
      if (h.refuse_all) return 0;
      // Updates the stored option, so the next get_feature_option returns the new value. The
      // caller's own copy of the option is not changed.
      for (auto& opt : h.options[std::string(pkg) + "/" + id])
        if (std::strcmp(opt.id, o->id) == 0) put(opt.value, value);
      return 1;
    };
    t.feature_resource_count = [](void* u, const char* pkg, const char* id) {
      return static_cast<int32_t>(FakeModHost::of(u).resources[std::string(pkg) + "/" + id].size());
    };
    t.get_feature_resource = [](void* u, const char* pkg, const char* id, int32_t i, VantroLauncherCModResource* out) {
      auto& list = FakeModHost::of(u).resources[std::string(pkg) + "/" + id];
      if (i < 0 || i >= static_cast<int32_t>(list.size())) return 0;
      *out = list[static_cast<size_t>(i)];
      return 1;
    };
    t.set_feature_resource = [](void* u, const char* pkg, const char* id, const char* res, const char* path) {
      auto& h = FakeModHost::of(u);
      // Only the call is logged; the stored resources keep their values. The brackets make an
      // empty path visible as [].
      h.record("set_feature_resource " + std::string(pkg) + " " + id + " " + res + " [" + path + "]");
      return h.refuse_all ? 0 : 1;
    };
    // Belongs to the feature group, so a table without kFeatures cannot install. Success adds no
    // package to the list; a test that needs one adds it itself.
    t.install_package = [](void* u, const char* path) {
      auto& h = FakeModHost::of(u);
      h.record(std::string("install ") + path);
      return h.refuse_all ? 0 : 1;
    };
  }
  if (entries & kApply) {
    t.apply_for_play = [](void* u, const char* rom) {
      auto& h = FakeModHost::of(u);
      // The log line is the only effect, and refuse_all is the only way to make this call fail.
      h.record(std::string("apply_for_play ") + rom);
      return h.refuse_all ? 0 : 1;
    };
  }
  if (entries & kFailed) {
    // Failed packages have their own list, so they do not count among the installed ones.
    t.failed_package_count = [](void* u) { return static_cast<int32_t>(FakeModHost::of(u).failed.size()); };
    t.get_failed_package = [](void* u, int32_t i, VantroLauncherCModIssue* out) {
      auto& h = FakeModHost::of(u);
      if (i < 0 || i >= static_cast<int32_t>(h.failed.size())) return 0;
      *out = h.failed[static_cast<size_t>(i)];
      return 1;
    };
  }
  // Returns a pointer into the host's string, valid until the test changes the error text.
  if (entries & kLastError) t.last_error = [](void* u) { return FakeModHost::of(u).error.c_str(); };
  return t;
}

}  // namespace fake_mods

// Which mod features and packages are listed, with and without concealing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "launcher/core/launcher_mod_visibility.h"

namespace {

// Runs the listing rules against a small in-memory host instead of a real mod loader. Features
// built here go into a Host, table_for wraps that Host in the callback table, and the functions
// under test read the features back through it. Two tables over one Host, with concealing off and
// on, show that the setting alone changes the answers.
VantroLauncherCModFeature feature(const char* package, int enabled, int hidden) {
  VantroLauncherCModFeature f{};
  std::strncpy(f.package_id, package, sizeof f.package_id - 1);
  f.enabled = enabled;
  f.hidden = hidden;
  return f;
}

// The callback table keeps a plain pointer to this object, so it must outlive the table. Changes
// made to it later are seen through tables built earlier.
struct Host {
  std::vector<VantroLauncherCModFeature> features;
  int failing = -1;  // an index whose fetch fails
};

VantroLauncherCModCallbacks table_for(Host& host, int conceal) {
  VantroLauncherCModCallbacks t{};
  t.user_data = &host;
  // The callbacks are plain function pointers and the lambdas can capture nothing, so the host
  // travels through the user pointer.
  t.feature_count = [](void* u) { return static_cast<int>(static_cast<Host*>(u)->features.size()); };
  t.get_feature = [](void* u, int i, VantroLauncherCModFeature* out) {
    Host* h = static_cast<Host*>(u);
    // A failed fetch returns 0 and leaves the output untouched. The default of -1 matches no
    // index, so nothing fails unless a test asks for it.
    if (i == h->failing) return 0;
    *out = h->features[static_cast<std::size_t>(i)];
    return 1;
  };
  t.conceal_hidden = conceal;
  return t;
}

TEST(ModVisibility, FeaturesListedAndConcealed) {
  Host host;
  const VantroLauncherCModCallbacks open = table_for(host, 0), conceal = table_for(host, 1);
  struct Case {
    int enabled, hidden;
    int listed_open, listed_null, listed_conceal, concealed;
  };
  // Without concealing, a hidden feature is still listed while it is enabled, and a null table
  // behaves the same. With concealing, hidden alone decides, so the last row changes from 1 to 0.
  const Case cases[] = {
      {0, 0, 1, 1, 1, 0},
      {1, 0, 1, 1, 1, 0},
      {0, 1, 0, 0, 0, 1},
      {1, 1, 1, 1, 0, 1},
  };
  for (const Case& c : cases) {
    const auto f = feature("p", c.enabled, c.hidden);
    EXPECT_EQ(launcher_mod_feature_listed(&open, &f), c.listed_open);
    EXPECT_EQ(launcher_mod_feature_listed(nullptr, &f), c.listed_null);
    EXPECT_EQ(launcher_mod_feature_listed(&conceal, &f), c.listed_conceal);
    EXPECT_EQ(launcher_mod_feature_concealed(&conceal, &f), c.concealed);
    EXPECT_EQ(launcher_mod_feature_concealed(&open, &f), 0);
    EXPECT_EQ(launcher_mod_feature_concealed(nullptr, &f), 0);
  }
  EXPECT_EQ(launcher_mod_feature_listed(&open, nullptr), 0);
}

TEST(ModVisibility, PackagesAndCounts) {
  Host host;
  host.features = {feature("all_hidden", 1, 1), feature("mixed", 0, 1), feature("mixed", 1, 0),
                   feature("all_hidden", 0, 1), feature("shown", 0, 0), feature("fails", 1, 0)};
  host.failing = 5;
  const VantroLauncherCModCallbacks open = table_for(host, 0), conceal = table_for(host, 1);
  EXPECT_EQ(launcher_mod_package_listed(&conceal, "all_hidden"), 0);
  EXPECT_EQ(launcher_mod_package_listed(&open, "all_hidden"), 1);
  EXPECT_EQ(launcher_mod_package_listed(&conceal, "mixed"), 1);
  // A package is dropped only when it has features and all of them are concealed. One without
  // features stays listed, and so does one whose only feature cannot be fetched.
  EXPECT_EQ(launcher_mod_package_listed(&conceal, "no_features"), 1);
  EXPECT_EQ(launcher_mod_package_listed(&conceal, "fails"), 1);
  EXPECT_EQ(launcher_mod_package_listed(nullptr, "all_hidden"), 1);
  EXPECT_EQ(launcher_mod_listed_feature_count(&open), 3);     // enabled hidden, mixed visible, shown
  EXPECT_EQ(launcher_mod_listed_feature_count(&conceal), 2);
  EXPECT_EQ(launcher_mod_listed_feature_count(nullptr), 0);
  VantroLauncherCModCallbacks broken = open;
  broken.get_feature = nullptr;
  EXPECT_EQ(launcher_mod_listed_feature_count(&broken), 0);
}

}  // namespace

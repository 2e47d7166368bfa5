/*
 * Collects variants as their registration objects are constructed and finds them by name; the
 * function-local static exists from its first use, whatever order static objects are initialised
 * in.
 */
#include "host/host_variant.h"

#include <vector>

namespace {

std::vector<HostVariant>& registry() {
  static std::vector<HostVariant> variants;
  return variants;
}

}  // namespace

HostVariantRegistration::HostVariantRegistration(const HostVariant& variant) { registry().push_back(variant); }

// The pointer leads into the vector, so a later registration may invalidate it.
const HostVariant* find_host_variant(const std::string& name) {
  for (const HostVariant& v : registry())
    if (name == v.name) return &v;
  return nullptr;
}

std::string host_variant_names() {
  std::string names;
  for (const HostVariant& v : registry()) {
    if (!names.empty()) names += '|';
    names += v.name;
  }
  return names;
}

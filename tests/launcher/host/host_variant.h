// Named host configurations of gbavantro-launcher-host. Each variant lives in a file of its own
// under tests/launcher/host and registers itself with a static HostVariantRegistration; the host
// fills the launcher host as the boot glue does, lets the variant change it, runs the real
// launcher window, prints the common result lines, then lets the variant print its own.
#pragma once

#include <string>

#include "launcher/boot/boot_host_fill.h"

struct HostRun {
  gbavantro_seam::LauncherHost& host;
  VantroLauncherCSettings& defaults;  // storage a variant may point host.config.default_settings at
  const char* game_path;              // may be null
  bool null_config = false;           // run the window without a configuration
  int result = 0;                     // the window's result, set before `report`
};

struct HostVariant {
  const char* name;
  void (*prepare)(HostRun& run);       // before the window opens; may be null
  void (*report)(const HostRun& run);  // after the common lines; may be null
};

// Registers a variant by name; define one static instance per variant file.
struct HostVariantRegistration {
  explicit HostVariantRegistration(const HostVariant& variant);
};

const HostVariant* find_host_variant(const std::string& name);
std::string host_variant_names();  // "a|b|c", for the usage line

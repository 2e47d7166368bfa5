// Switch parsing for the widescreen sidecar and probe.
#include "gba/widescreen/ws_guest.h"

#include <cstdlib>

#include "platform/env_switch.h"

namespace gba::ws_guest {

std::uint32_t address_switch(const char* name) {
  const std::optional<std::string> text = gbavantro::env::value(name);
  if (!text || text->empty()) {
    return 0;
  }
  return static_cast<std::uint32_t>(std::strtoul(text->c_str(), nullptr, 0));
}

bool flag_switch(const char* name) {
  return gbavantro::env::is_on(name, gbavantro::env::Rule::kOnWhenSet);
}

}  // namespace gba::ws_guest

// The hub's reports for tools. TODO: the touch debug commands fill these in with the hub's
// status, its event, gesture and key-synthesis pages and the combined diagnostics; until then
// each answers an empty JSON object.
#include "host/touch_hub.h"

namespace gbavantro {
namespace {
constexpr const char* kEmptyReport = "{}";
}  // namespace

std::string TouchHub::status_json() const { return kEmptyReport; }

std::string TouchHub::events_json(unsigned long long since, unsigned long long limit) const {
  (void)since;
  (void)limit;
  return kEmptyReport;
}

std::string TouchHub::gestures_json(unsigned long long since, unsigned long long limit) const {
  (void)since;
  (void)limit;
  return kEmptyReport;
}

std::string TouchHub::key_synth_json(unsigned long long since_frame, unsigned long long limit) const {
  (void)since_frame;
  (void)limit;
  return kEmptyReport;
}

std::string TouchHub::diagnostics_json() const { return kEmptyReport; }

}  // namespace gbavantro

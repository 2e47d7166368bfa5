/*
 * Turns the text of an assist script into a list of timed events, all or nothing.
 * parse_assist_script cuts one item at a time off the front of the text and splits it at its first
 * colon; the helpers read the frame number and the action word. The first item that fails empties
 * the list and is reported by its text.
 */
#include "runner/config/assist_script.h"

#include <limits>

namespace gbavantro {
namespace {

bool parse_decimal(std::string_view digits, std::uint64_t& out) {
  if (digits.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, so the sum cannot wrap: 1844674407370955161 may still take
    // a final 5 (the 64-bit maximum) but not a 6.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

bool parse_slot_word(std::string_view word, std::string_view stem, std::int32_t& slot) {
  if (word.substr(0, stem.size()) != stem) return false;
  std::uint64_t value = 0;
  if (!parse_decimal(word.substr(stem.size()), value)) return false;
  // Checked at 64 bits, before the narrowing, so a huge number cannot wrap into a valid slot.
  // Leading zeros pass: "save01" is slot 1.
  if (value < kMinAssistSlot || value > kMaxAssistSlot) return false;
  slot = static_cast<std::int32_t>(value);
  return true;
}

bool parse_action(std::string_view word, AssistScriptEvent& event) {
  if (word == "fast_on") {
    event.type = AssistAction::kFastOn;
  } else if (word == "fast_off") {
    event.type = AssistAction::kFastOff;
  } else if (word == "rewind") {
    event.type = AssistAction::kRewind;
  } else if (parse_slot_word(word, "save", event.slot)) {
    event.type = AssistAction::kSave;
  } else if (parse_slot_word(word, "load", event.slot)) {
    event.type = AssistAction::kLoad;
  } else {
    return false;
  }
  return true;
}

}  // namespace

AssistScriptParse parse_assist_script(std::string_view text) {
  AssistScriptParse result;
  std::uint64_t previous = 0;
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view item = text.substr(0, end);
    // After a trailing ';' nothing is left and the loop ends, while ";;" yields an empty item,
    // refused for want of a colon.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::size_t colon = item.find(':');
    AssistScriptEvent event;
    const bool valid = colon != std::string_view::npos && parse_decimal(item.substr(0, colon), event.frame) &&
                       event.frame >= 1 && event.frame >= previous && parse_action(item.substr(colon + 1), event);
    if (!valid) {
      result.invalid_event = std::string(item);
      result.events.clear();
      return result;
    }
    event.text = std::string(item.substr(colon + 1));
    previous = event.frame;
    result.events.push_back(std::move(event));
  }
  return result;
}

}  // namespace gbavantro

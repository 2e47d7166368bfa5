// The assist script (GBAVANTRO_ASSIST_SCRIPT): timed host actions, counted in pump calls, that
// a window run plays as if the player had pressed the keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gbavantro {

enum class AssistAction : std::int32_t { kFastOn = 0, kFastOff = 1, kSave = 2, kLoad = 3, kRewind = 4 };

inline constexpr std::int32_t kMinAssistSlot = 1;
inline constexpr std::int32_t kMaxAssistSlot = 10;

struct AssistScriptEvent {
  std::uint64_t frame = 0;  // pump count at which it fires
  AssistAction type = AssistAction::kFastOn;
  std::int32_t slot = 0;    // 1..10 for save and load
  std::string text;         // the action word as written
};

struct AssistScriptParse {
  std::vector<AssistScriptEvent> events;
  std::optional<std::string> invalid_event;  // the first event text refused
};

// "N:word" events separated by ';' (a trailing ';' allowed). N is decimal, at least 1, never
// below the previous event's, digits ending exactly at ':' and no overflow; the word is fast_on,
// fast_off, rewind, save<1..10> or load<1..10>. No blanks anywhere.
AssistScriptParse parse_assist_script(std::string_view text);

}  // namespace gbavantro

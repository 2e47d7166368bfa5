// Disc slots of a multi-disc game: each slot's effective path is the player's override, else
// the host's default path.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_model_internal.h"
#include "launcher/core/launcher_text.h"

namespace launcher_model {

// An override wins over the host's default path. The result is never null, so callers can test its
// first character. The slot is checked against kMaxDiscs as well as disc_count before disc_paths
// is indexed.
const char* disc_effective_path(const LauncherModel* m, int i) {
  if (m == nullptr || i < 0 || i >= m->disc_count || i >= kMaxDiscs) return "";
  if (m->disc_paths[i][0] != '\0') return m->disc_paths[i];
  if (m->discs != nullptr && m->discs[i].default_path != nullptr) return m->discs[i].default_path;
  return "";
}

// A single disc is not a set, even when the host lists it. The model must not be null here or in
// the two checks below.
bool has_disc_set(const LauncherModel* m) { return m->discs != nullptr && m->disc_count >= 2; }

// Statuses 0 and 3 are the refusals; any other value the host reports passes.
bool disc_accepted(const LauncherModel* m) { return m->disc_status != 0 && m->disc_status != 3; }

// "--" is the label choose_game stores when measure could not produce a size.
bool size_known(const LauncherModel* m) { return std::strcmp(m->rom_size_label, "--") != 0; }

}  // namespace launcher_model

namespace {

using launcher_model::disc_effective_path;

constexpr const char* kSbiMessage = "Select a supported disc first, then select its matching SBI file.";
// Lower case is required: renumber folds the letters of the path but not those of the pattern.
constexpr const char* kWords[] = {"disc", "cd"};
constexpr const char* kSeparators[] = {" ", ""};
// The longest pattern is "disc " plus an 11-character int, 16 characters, so snprintf never cuts
// it.
constexpr std::size_t kPatternChars = 23;
constexpr std::size_t kPathChars = 511;

bool in_range(const LauncherModel* m, int i) { return m != nullptr && i >= 0 && i < m->disc_count; }

// A null path counts as empty. The length test keeps path + n - 4 inside the string.
bool ends_in_sbi(const char* path) {
  const std::size_t n = path != nullptr ? std::strlen(path) : 0;
  return n > 3 && launcher_text::equal_ignoring_case(path + n - 4, ".sbi");
}

// The anchor path with every "<word><sep><from>" (word ignoring case, not followed by a digit)
// renumbered to `to`; "" when nothing matched.
std::string renumber(const std::string& anchor, const char* word, const char* sep, int from, int to) {
  char pattern[kPatternChars + 1];
  std::snprintf(pattern, sizeof pattern, "%s%s%d", word, sep, from);
  const std::size_t word_len = std::strlen(word);
  const std::size_t len = std::strlen(pattern);
  std::string out;
  bool replaced = false;
  // With "disc", " ", 1 and 2, "/g/Disc 1/Game (Disc 1).cue" becomes "/g/Disc 2/Game (Disc
  // 2).cue": folder names are renumbered along with the file name.
  for (std::size_t i = 0; i < anchor.size();) {
    // The digit test keeps "disc 1" from matching the start of "disc 12".
    bool match = i + len <= anchor.size() && (i + len == anchor.size() || !std::isdigit(static_cast<unsigned char>(anchor[i + len])));
    for (std::size_t k = 0; match && k < len; ++k) {
      const char a = anchor[i + k];
      match = k < word_len ? std::tolower(static_cast<unsigned char>(a)) == pattern[k] : a == pattern[k];
    }
    if (match) {
      // The word and separator are copied from the anchor, not the pattern, so "DISC 1" becomes
      // "DISC 2" and still fits a case-sensitive file system.
      out.append(anchor, i, word_len + std::strlen(sep));
      out += std::to_string(to);
      i += len;
      replaced = true;
    } else {
      out += anchor[i++];
    }
  }
  return replaced ? out : std::string{};
}

}  // namespace

extern "C" {

int launcher_model_disc_count(const LauncherModel* m) { return m != nullptr ? m->disc_count : 0; }

// Clamps on reading and leaves the stored value alone: with three discs a stored 5 reads as 2, and
// a negative value reads as 0. -1 means there are no discs.
int launcher_model_disc_selected(const LauncherModel* m) {
  if (m == nullptr || m->disc_count < 1) return -1;
  if (m->disc_selected < 0) return 0;
  return m->disc_selected >= m->disc_count ? m->disc_count - 1 : m->disc_selected;
}

// A missing or non-positive host number falls back to the position, so slot 1 is disc 2. 0 marks a
// slot out of range.
int launcher_model_disc_number(const LauncherModel* m, int i) {
  if (!in_range(m, i)) return 0;
  const int number = m->discs != nullptr ? m->discs[i].number : 0;
  return number > 0 ? number : i + 1;
}

// A host label is returned as it is; otherwise the text is built in the model's own buffer for
// that slot, which is why the model is not const.
const char* launcher_model_disc_label(LauncherModel* m, int i) {
  if (!in_range(m, i) || i >= launcher_model::kMaxDiscs) return "";
  if (m->discs != nullptr && !launcher_text::empty(m->discs[i].label)) return m->discs[i].label;
  launcher_text::format(m->disc_labels[i], sizeof m->disc_labels[i], "Disc %d", launcher_model_disc_number(m, i));
  return m->disc_labels[i];
}

const char* launcher_model_disc_path(const LauncherModel* m, int i) { return disc_effective_path(m, i); }

const char* launcher_model_disc_suggested_name(const LauncherModel* m, int i) {
  if (!in_range(m, i) || m->discs == nullptr || m->discs[i].default_path == nullptr) return "";
  return launcher_files::file_name_part(m->discs[i].default_path);
}

int launcher_model_disc_ready(const LauncherModel* m, int i) {
  return in_range(m, i) && launcher_files::readable(disc_effective_path(m, i)) ? 1 : 0;
}

int launcher_model_discs_ready_count(const LauncherModel* m) {
  int ready = 0;
  for (int i = 0; m != nullptr && i < m->disc_count; ++i) ready += launcher_model_disc_ready(m, i);
  return ready;
}

// Selecting the current slot again does nothing, which avoids reading the game anew. The index is
// stored before launcher_model_set_rom because select_disc_slot keeps it when the path is empty or
// matches no slot.
void launcher_model_select_disc(LauncherModel* m, int i) {
  if (!in_range(m, i) || i == m->disc_selected) return;
  m->disc_selected = i;
  launcher_model_set_rom(m, disc_effective_path(m, i));
}

void launcher_model_set_disc_path(LauncherModel* m, int i, const char* path) {
  if (!in_range(m, i) || i >= launcher_model::kMaxDiscs) return;
  char out[kPathChars + 1] = {};
  // An SBI file is not a disc: the host applies it to the slot's current disc, and the path it
  // answers with becomes the override.
  if (ends_in_sbi(path)) {
    const char* current = disc_effective_path(m, i);
    if (current[0] == '\0' || m->apply_sbi_fn == nullptr) {
      launcher_text::copy(m->job_error, kSbiMessage);
      return;
    }
    m->job_error[0] = '\0';
    // 0 means the host failed; the slot then keeps its path, and job_error was handed over for the
    // reason.
    if (m->apply_sbi_fn(current, path, out, static_cast<int>(sizeof out), m->job_error,
                        static_cast<int>(sizeof m->job_error)) == 0) {
      return;
    }
    out[kPathChars] = '\0';
    path = out;
  }
  if (path != nullptr && std::strlen(path) > kPathChars) return;  // never keep a cut path
  launcher_text::copy(m->disc_paths[i], path);
  // The effective path is passed on, not the argument, because an emptied override lets the
  // default path show through again.
  if (i == m->disc_selected) launcher_model_set_rom(m, disc_effective_path(m, i));
}

// Uses the first readable disc as the anchor and looks for the others by changing the number in
// its path. Returns how many slots were filled.
int launcher_model_autofill_sibling_discs(LauncherModel* m) {
  if (m == nullptr || m->discs == nullptr || m->disc_count < 2) return 0;
  int anchor = -1;
  for (int i = 0; i < m->disc_count && anchor < 0; ++i) {
    if (launcher_files::readable(disc_effective_path(m, i))) anchor = i;
  }
  if (anchor < 0) return 0;
  // Kept as a copy, because setting other slots below changes the model's paths.
  const std::string anchor_path = disc_effective_path(m, anchor);
  const int anchor_number = launcher_model_disc_number(m, anchor);
  int filled = 0;
  for (int j = 0; j < m->disc_count; ++j) {
    if (j == anchor || launcher_files::readable(disc_effective_path(m, j))) continue;
    const int number = launcher_model_disc_number(m, j);
    // An equal number would only lead back to the anchor's own file.
    if (number == anchor_number) continue;
    bool done = false;
    for (const char* word : kWords) {
      for (const char* sep : kSeparators) {
        // This leaves only the separator loop; the remaining words are then passed over in the
        // same way.
        if (done) break;
        const std::string candidate = renumber(anchor_path, word, sep, anchor_number, number);
        if (candidate.empty() || candidate.size() > kPathChars || !launcher_files::readable(candidate.c_str())) continue;
        launcher_model_set_disc_path(m, j, candidate.c_str());
        ++filled;
        done = true;
      }
    }
  }
  return filled;
}

}  // extern "C"

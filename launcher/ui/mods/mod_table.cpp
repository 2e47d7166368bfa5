// The mods table's capability groups and the one failure report every mods call site uses.
#include "launcher/ui/mods/mod_table.h"

#include <cctype>
#include <cstring>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_text.h"

namespace {

// Our package files when the host names none.
constexpr const char* kDefaultExtension = ".vmod";
constexpr const char* kDefaultFilterName = "Mod packages";

bool filled(const char* text) { return text != nullptr && text[0] != '\0'; }

// The array reference lets the compiler supply the size, and a plain pointer does not compile.
// Text that fills the whole array loses its last byte; shorter text is unchanged.
template <size_t N>
void cap(char (&text)[N]) {
  text[N - 1] = '\0';
}

// Caps every slot whatever the record's link count says, so a wrong count cannot lead to an
// unterminated entry.
void cap_links(VantroLauncherCModAuthorLink (&links)[VANTRO_LAUNCHER_MOD_AUTHOR_LINKS]) {
  for (VantroLauncherCModAuthorLink& link : links) {
    cap(link.text);
    cap(link.url);
  }
}

}  // namespace

namespace mods {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes of UTF-8 text can be where char is signed.
std::string lower_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The minimum for the packages pane. Other entries are optional and are tested where they are
// used.
bool packages_available(const VantroLauncherCModCallbacks* t) {
  return t != nullptr && t->package_count != nullptr && t->get_package != nullptr;
}

// All five entries are needed; a partly filled table counts as no support. When this is true, the
// packages pane leaves out its enable checkbox and option rows.
bool feature_support(const VantroLauncherCModCallbacks* t) {
  return t != nullptr && t->feature_count != nullptr && t->get_feature != nullptr &&
         t->get_feature_option != nullptr && t->set_feature_enabled != nullptr && t->set_feature_option != nullptr;
}

// A null table, a null entry and an empty string all give the default. The returned pointer still
// belongs to the table or is a constant, so callers must not free it.
const char* package_extension(const VantroLauncherCModCallbacks* t) {
  return t != nullptr && filled(t->package_extension) ? t->package_extension : kDefaultExtension;
}

const char* package_filter_name(const VantroLauncherCModCallbacks* t) {
  return t != nullptr && filled(t->package_filter_name) ? t->package_filter_name : kDefaultFilterName;
}

// This and the overloads below must run after the host fills a record and before its strings are
// read. A text array added to a record needs its own cap here.
void terminate(VantroLauncherCModPackage& r) {
  cap(r.id), cap(r.version), cap(r.name), cap(r.author), cap(r.description), cap(r.license);
  cap(r.source_label), cap(r.source_url), cap(r.notice);
  cap_links(r.author_links);
}

void terminate(VantroLauncherCModFeature& r) {
  cap(r.id), cap(r.package_id), cap(r.package_version), cap(r.package_name), cap(r.name), cap(r.author);
  cap(r.description), cap(r.source_label), cap(r.source_url), cap(r.group), cap(r.notice);
  cap_links(r.author_links);
}

void terminate(VantroLauncherCModOption& r) {
  cap(r.id), cap(r.label), cap(r.description), cap(r.group), cap(r.value);
}

void terminate(VantroLauncherCModChoice& r) { cap(r.value), cap(r.label); }

void terminate(VantroLauncherCModVersion& r) { cap(r.label); }

void terminate(VantroLauncherCModIssue& r) { cap(r.resource), cap(r.message), cap(r.involved_a), cap(r.involved_b); }

void terminate(VantroLauncherCModResource& r) {
  cap(r.id), cap(r.label), cap(r.description), cap(r.path), cap(r.status), cap(r.patterns), cap(r.filter_name);
  cap(r.kind);
}

// Copies the text, so the caller's string may go away afterwards. Notices and failures share this
// one field, and the latest replaces the earlier one.
void set_status(LauncherModel* model, const char* text) { launcher_text::copy(model->mod_error, text); }

}  // namespace mods

// Call it right after the failed host call, while last_error still describes it. The host's text
// is shown as given; the translated general message stands in when there is none.
void report_mod_failure(LauncherModel* model) {
  if (model == nullptr) return;
  const VantroLauncherCModCallbacks* t = model->mods;
  const char* host_text = t != nullptr && t->last_error != nullptr ? t->last_error(t->user_data) : nullptr;
  mods::set_status(model, filled(host_text) ? host_text : launcher_i18n_text("The mod operation failed."));
}

// True means play may go on, which includes having no table or no apply entry. False comes only
// from a zero return by the host, after the failure has been reported.
bool apply_mods_for_play(LauncherModel* model) {
  if (model == nullptr || model->mods == nullptr || model->mods->apply_for_play == nullptr) return true;
  const VantroLauncherCModCallbacks* t = model->mods;
  if (t->apply_for_play(t->user_data, launcher_model_effective_rom_path(model)) != 0) return true;
  report_mod_failure(model);
  return false;
}

// The controller page's 3D CAMERA card: the first enabled feature with camera input brings it in
// (later features are not asked).
bool mods_camera_feature_active(const LauncherModel* model) {
  const VantroLauncherCModCallbacks* table = model != nullptr ? model->mods : nullptr;
  // Asks for just the two entries used here rather than feature_support, so a table that can list
  // features but not change them still works.
  if (table == nullptr || table->feature_count == nullptr || table->get_feature == nullptr) return false;
  const int count = table->feature_count(table->user_data);
  for (int i = 0; i < count; ++i) {
    VantroLauncherCModFeature f;
    std::memset(&f, 0, sizeof f);
    // A feature that cannot be fetched is skipped and the search goes on. The record needs no
    // terminate call, since only its numeric flags are read.
    if (table->get_feature(table->user_data, i, &f) == 0) continue;
    if (f.enabled != 0 && f.camera_input != 0) return true;
  }
  return false;
}

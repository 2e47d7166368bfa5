// The features view's right-hand pane: the selected feature's identity, origin, camera note,
// the files it asks for, its notice, the host's validation findings and its options.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_mod_visibility.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/mods/mod_links.h"
#include "launcher/ui/mods/mod_table.h"
#include "launcher/ui/mods/mod_views.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

const char* T(const char* text) { return launcher_i18n_text(text); }

constexpr size_t kEditBytes = 128;
// Values of a feature's stability member; any other value draws neither badge nor explanation.
constexpr int32_t kStabilityExperimental = 1, kStabilityDeveloper = 2;
constexpr int32_t kIssueError = 2;
constexpr int kFirstPlayerPage = 0;

void heading(const LauncherTheme& th, const char* text) { text_coloured(th.accent, text); }

// The path's last component: after the last '/' or '\'; the whole path when it has neither.
const char* last_component(const char* path) {
  // Taking the later of the two separators handles mixed paths: "C:\mods/a.bin" gives "a.bin". The
  // result points into path, and a path that ends in a separator gives an empty string.
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  const char* cut = slash > back ? slash : back;
  return cut != nullptr ? cut + 1 : path;
}

// Patterns cut at every ','; pieces are kept as they are, empty ones dropped.
std::vector<std::string> split_patterns(const char* patterns) {
  std::vector<std::string> pieces;
  std::string piece;
  // The terminator is treated like a comma, so the last piece is stored before the loop ends:
  // "*.bin,,*.rom" gives "*.bin" and "*.rom". A space after a comma stays part of its piece.
  for (const char* c = patterns;; ++c) {
    if (*c == ',' || *c == '\0') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
      if (*c == '\0') break;
    } else {
      piece += *c;
    }
  }
  return pieces;
}

void draw_title(const LauncherTheme& th, const VantroLauncherCModFeature& f) {
  text_coloured(th.accent_text, f.name);
  if (f.stability == kStabilityDeveloper) {
    ImGui::SameLine();
    text_coloured(th.accent_text, T("DEVELOPER"));
  } else if (f.stability == kStabilityExperimental) {
    ImGui::SameLine();
    text_coloured(th.warn, T("EXPERIMENTAL"));
  }
  if (f.group[0] != '\0') {
    ImGui::SameLine();
    text_coloured(th.text_dim, f.group);
  }
  char origin[512];
  // The space before the version is printed only when there is a version: "Pack" with "1.2" gives
  // "From Pack 1.2". An unnamed package shows its id instead, and longer text is cut to fit the
  // buffer.
  std::snprintf(origin, sizeof origin, "%s %s%s%s", T("From"), f.package_name[0] != '\0' ? f.package_name : f.package_id,
                f.package_version[0] != '\0' ? " " : "", f.package_version);
  text_coloured(th.text_dim, origin);
  if (f.author[0] != '\0') draw_linkified_mod_author(f.author, f.author_links, f.author_link_count, th);
  if (f.source_url[0] != '\0') {
    text_coloured(th.text_dim, T("Source: "));
    // Zero spacing puts the link directly after the label, whose own trailing space is the gap.
    ImGui::SameLine(0, 0);
    mods::text_link_open_url(f.source_label[0] != '\0' ? f.source_label : T("Project page"), f.source_url);
  }
  if (f.stability == kStabilityExperimental || f.stability == kStabilityDeveloper) {
    const bool experimental = f.stability == kStabilityExperimental;
    text_wrapped(experimental ? th.warn : th.accent_text,
                     experimental ? T("Works, but has not been validated on this game. Expect rough edges, and turn "
                                      "it off if something looks wrong.")
                                  : T("A work-in-progress instrument rather than a player feature. Released builds "
                                      "do not include it -- you are seeing it because this is a local build."));
    ImGui::Spacing();
  }
  if (f.description[0] != '\0') {
    text_wrapped(f.description);
    ImGui::Spacing();
  }
}

// Draws nothing for a feature without camera input. The button that opens the bindings appears
// only while the feature is enabled; otherwise a hint asks for it to be enabled first.
void draw_camera(LauncherModel* model, const LauncherTheme& th, const VantroLauncherCModFeature& f) {
  if (f.camera_input == 0) return;
  ImGui::Separator();
  ImGui::Spacing();
  heading(th, T("3D camera controls"));
  if (f.enabled != 0) {
    text_wrapped(T("This mod adds live camera input. Review the current right-stick and keyboard bindings before playing."));
    if (ImGui::Button(T("Review Camera Bindings"))) launcher_model_open_config(model, kFirstPlayerPage);
  } else {
    text_wrapped(T("Enable this feature to expose its camera bindings on the Controller page."));
  }
  ImGui::Spacing();
}

void pick_resource(LauncherModel* model, const VantroLauncherCModFeature& f, const VantroLauncherCModResource& r,
                   bool folder) {
  // The model and table are captured as plain pointers and have to stay alive until the pick ends.
  // The feature and resource are locals of the drawing frame, so their strings are copied into the
  // callback.
  VantroLauncherCModCallbacks* table = model->mods;
  // The pick may end after the selection moved on: it acts on what it was opened for.
  PickDone done = [model, table, package = std::string(f.package_id), feature = std::string(f.id),
                   resource = std::string(r.id), label = std::string(r.label)](const char* path) {
    // A null path means nothing was chosen: the old selection stays and no status is shown.
    if (path == nullptr) return;
    // Nonzero means the host accepted the path. The callback pointer is not tested here because
    // draw_files draws no resource, and so no button, when it is null.
    if (table->set_feature_resource(table->user_data, package.c_str(), feature.c_str(), resource.c_str(), path) != 0) {
      char text[256];
      std::snprintf(text, sizeof text, "%s verified. Changes apply on PLAY.", label.c_str());
      mods::set_status(model, text);
    } else {
      report_mod_failure(model);
    }
  };
  // Only a file pick takes patterns and a filter name, and an empty filter name is passed as null.
  if (folder)
    ui_pick_folder(model, r.label, std::move(done));
  else
    ui_pick_file(model, r.label, split_patterns(r.patterns), r.filter_name[0] != '\0' ? r.filter_name : nullptr,
                 std::move(done));
}

void draw_resource(LauncherModel* model, const LauncherTheme& th, const VantroLauncherCModFeature& f,
                   const VantroLauncherCModResource& r) {
  const VantroLauncherCModCallbacks* t = model->mods;
  if (r.required != 0) {
    ImGui::TextUnformatted(r.label);
  } else {
    char label[192];
    std::snprintf(label, sizeof label, "%s %s", r.label, T("(optional)"));
    ImGui::TextUnformatted(label);
  }
  if (r.description[0] != '\0') text_wrapped(r.description);
  const bool has_path = r.path[0] != '\0';
  // A verified resource gets the accent text colour. The warning colour marks a required one that
  // is not verified, or an optional one whose chosen path is not verified; dim is left for an
  // optional one with nothing chosen.
  const ImVec4& status_colour = r.verified != 0 ? th.accent_text : (r.required != 0 || has_path) ? th.warn : th.text_dim;
  text_coloured(status_colour, r.status[0] != '\0' ? r.status : T("Not selected"));
  if (has_path) {
    text_coloured(th.text_dim, last_component(r.path));
    if (ImGui::IsItemHovered()) {
      ImGui::BeginTooltip();
      ImGui::TextUnformatted(r.path);
      ImGui::EndTooltip();
    }
  }
  // The comparison is exact and case-sensitive; any other kind, an empty one included, is picked
  // as a file.
  const bool folder = std::strcmp(r.kind, "directory") == 0 || std::strcmp(r.kind, "folder") == 0;
  const char* button = folder ? (has_path ? "Change folder" : "Select folder") : (has_path ? "Change file" : "Select file");
  if (ImGui::Button(T(button))) pick_resource(model, f, r, folder);
  // Only an optional resource can be emptied; a required one can just be exchanged for another
  // path.
  if (r.required == 0 && has_path) {
    ImGui::SameLine();
    if (ImGui::Button(T("Clear selection"))) {
      char text[256];
      // An empty path is the request to clear. It is sent during the draw itself, so the ids can
      // be used straight from the records without copies.
      if (t->set_feature_resource(t->user_data, f.package_id, f.id, r.id, "") != 0) {
        std::snprintf(text, sizeof text, "%s selection cleared. Changes apply on PLAY.", r.label);
        mods::set_status(model, text);
      } else {
        report_mod_failure(model);
      }
    }
  }
  ImGui::Spacing();
}

void draw_files(LauncherModel* model, const LauncherTheme& th, const VantroLauncherCModFeature& f) {
  const VantroLauncherCModCallbacks* t = model->mods;
  // The section needs all three callbacks, since its buttons write through the last one; if one is
  // null, even the heading is left out.
  if (t->feature_resource_count == nullptr || t->get_feature_resource == nullptr || t->set_feature_resource == nullptr)
    return;
  const int32_t count = t->feature_resource_count(t->user_data, f.package_id, f.id);
  if (count <= 0) return;
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
  heading(th, T("Files"));
  for (int32_t i = 0; i < count; ++i) {
    VantroLauncherCModResource r{};
    // A failed fetch skips this entry alone, and the later ones are still asked for by their own
    // index.
    if (t->get_feature_resource(t->user_data, f.package_id, f.id, i, &r) == 0) continue;
    mods::terminate(r);
    // Resources share button labels such as "Select file", so the resource id keeps their ImGui
    // ids apart.
    ImGui::PushID(r.id);
    draw_resource(model, th, f, r);
    ImGui::PopID();
  }
}

void draw_validation(LauncherModel* model, const LauncherTheme& th, const VantroLauncherCModFeature& f) {
  const VantroLauncherCModCallbacks* t = model->mods;
  // A host may leave these callbacks null; the section then disappears, just as it does when there
  // are no findings.
  if (t->feature_issue_count == nullptr || t->get_feature_issue == nullptr) return;
  const int32_t count = t->feature_issue_count(t->user_data, f.package_id, f.id);
  if (count <= 0) return;
  ImGui::Spacing();
  heading(th, "Validation");
  ImGui::Separator();
  for (int32_t i = 0; i < count; ++i) {
    VantroLauncherCModIssue issue{};
    if (t->get_feature_issue(t->user_data, f.package_id, f.id, i, &issue) == 0) continue;
    mods::terminate(issue);
    ImGui::PushID(i);
    // Only the error level gets the warning colour; all other levels are dimmed.
    text_coloured(issue.level == kIssueError ? th.warn : th.text_dim, issue.message);
    char line[320];
    if (issue.resource[0] != '\0') {
      std::snprintf(line, sizeof line, "Resource: %s", issue.resource);
      text_coloured(th.text_dim, line);
    }
    // The second name decides whether the line appears, and the first only leads it: "a" and "b"
    // give "Also involved: a / b", while an empty first name gives "Also involved: b".
    if (issue.involved_b[0] != '\0') {
      std::snprintf(line, sizeof line, "Also involved: %s%s%s", issue.involved_a, issue.involved_a[0] != '\0' ? " / " : "",
                    issue.involved_b);
      text_coloured(th.text_dim, line);
    }
    ImGui::PopID();
  }
}

void draw_options(LauncherModel* model, const LauncherTheme& th, const VantroLauncherCModFeature& f) {
  const VantroLauncherCModCallbacks* t = model->mods;
  if (f.option_count <= 0) return;
  ImGui::Spacing();
  ImGui::Separator();
  std::string current_group;
  for (int32_t i = 0; i < f.option_count; ++i) {
    VantroLauncherCModOption o{};
    if (t->get_feature_option(t->user_data, f.package_id, f.id, i, &o) == 0) continue;
    mods::terminate(o);
    // A heading is drawn whenever the group differs from that of the option before, so the
    // grouping depends on the host's order: options in groups A, A, B, A get three headings.
    if (current_group != o.group) {
      current_group = o.group;
      ImGui::Spacing();
      heading(th, o.group[0] != '\0' ? o.group : T("Configuration"));
      ImGui::Separator();
    }
    ImGui::PushID(o.id);
    const bool locked = o.locked != 0;
    if (locked) ImGui::BeginDisabled();
    char edit[kEditBytes];
    // Holds references to this iteration's option and to the feature, so it must not be kept
    // beyond the row call. A null choice callback reads as a failed fetch.
    const ModChoiceFetch fetch = [t, &f, &o](int32_t index, VantroLauncherCModChoice* out) {
      return t->get_feature_option_choice != nullptr &&
             t->get_feature_option_choice(t->user_data, f.package_id, f.id, &o, index, out) != 0;
    };
    const bool changed = draw_mod_option_row(o, fetch, edit);
    if (locked) ImGui::EndDisabled();
    // The buffer is passed on only after the row reports a change, so the row must have filled it
    // by then. The lock is tested again here so that a locked option is not written whatever the
    // row returned.
    if (changed && !locked && t->set_feature_option(t->user_data, f.package_id, f.id, &o, edit) == 0)
      report_mod_failure(model);
    ImGui::PopID();
  }
}

}  // namespace

// Expects a non-null model whose table has get_feature; draw_mod_features makes its checks before
// calling. With listed at 0 the host is not asked for a feature at all.
void draw_mod_feature_detail(LauncherModel* model, const LauncherTheme& theme, int listed) {
  const VantroLauncherCModCallbacks* t = model->mods;
  ImGui::BeginChild("##mod_feature_detail", ImVec2(0, 0), true);
  VantroLauncherCModFeature f{};
  // Fetched after the list was drawn, so a row clicked in this frame is already the one shown.
  const bool found = listed > 0 && t->get_feature(t->user_data, model->mod_feature_selected, &f) != 0;
  if (found) mods::terminate(f);
  // The order matters: the listing test reads the record only once the fetch has succeeded.
  if (!found || launcher_mod_feature_listed(t, &f) == 0) {
    text_coloured(theme.text_dim, T("Install or select a feature to configure it."));
    // ImGui requires EndChild for each BeginChild, so this early return needs its own.
    ImGui::EndChild();
    return;
  }
  draw_title(theme, f);
  draw_camera(model, theme, f);
  draw_files(model, theme, f);
  if (f.notice[0] != '\0') {
    ImGui::Spacing();
    text_coloured(f.warning != 0 ? theme.warn : theme.text_dim, f.notice);
  }
  draw_validation(model, theme, f);
  draw_options(model, theme, f);
  ImGui::EndChild();
}

// The renderer choice. A host gives renderer ids (with optional display labels), labels only,
// or nothing; then two built-in renderers exist.
#include <algorithm>
#include <cstring>

#include "launcher/core/launcher_settings_ops.h"
#include "launcher/core/launcher_text.h"

namespace {

constexpr int kBuiltInRenderers = 2;

// Ids take precedence: when a host gives both arrays, the labels are only display text for the
// ids. Neither test looks at renderer_count, so callers check it themselves.
bool has_ids(const LauncherModel* m) { return m->renderer_ids != nullptr; }
bool has_labels(const LauncherModel* m) { return m->renderer_ids == nullptr && m->renderer_labels != nullptr; }

// Keeps the saved id in step with the index. The caller guarantees an id array and an index within
// it; a null entry is stored as an empty id.
void store_id(LauncherModel* m, int index) {
  const char* id = m->renderer_ids[index];
  launcher_text::copy(m->settings.renderer_id, id != nullptr ? id : "");
}

}  // namespace

extern "C" {

// Reconciles saved settings with what the host offers now.
void launcher_model_apply_renderer_settings(LauncherModel* m) {
  if (m == nullptr || !m->renderer_offered) return;
  VantroLauncherCSettings& s = m->settings;
  if (has_ids(m)) {
    if (m->renderer_count <= 0) {
      s.renderer_index = 0;
      s.renderer_id[0] = '\0';
      return;
    }
    // The saved id decides and the saved index is ignored, since the host's list may have changed
    // order. With ids a, b, c a saved "c" gives 2, while an empty or unknown id gives 0 and is
    // then overwritten with "a".
    int index = 0;
    for (int i = 0; s.renderer_id[0] != '\0' && i < m->renderer_count; ++i) {
      if (m->renderer_ids[i] != nullptr && std::strcmp(m->renderer_ids[i], s.renderer_id) == 0) {
        index = i;
        break;
      }
    }
    s.renderer_index = index;
    store_id(m, index);
  } else if (has_labels(m)) {
    // With labels only, an index in range is kept. Otherwise the first label containing "OpenGL"
    // is chosen, or entry 0 when there is none.
    if (s.renderer_index >= 0 && s.renderer_index < m->renderer_count) return;
    s.renderer_index = 0;
    for (int i = 0; i < m->renderer_count; ++i) {
      if (m->renderer_labels[i] != nullptr && std::strstr(m->renderer_labels[i], "OpenGL") != nullptr) {
        s.renderer_index = i;
        break;
      }
    }
  } else {
    s.renderer_index = s.renderer_index != 0 ? 1 : 0;
  }
}

void launcher_model_toggle_renderer(LauncherModel* m) {
  if (m == nullptr) return;
  int& index = m->settings.renderer_index;
  if (has_ids(m) && m->renderer_count > 0) {
    // Wraps around: with three renderers, 0, 1, 2 and then 0 again.
    index = (index + 1) % m->renderer_count;
    store_id(m, index);
  } else if (has_labels(m) && m->renderer_count > 0) {
    index = (index + 1) % m->renderer_count;
  } else {
    index = index != 0 ? 0 : 1;
  }
}

int launcher_model_renderer_count(const LauncherModel* m) {
  if (m == nullptr) return 0;
  if (has_ids(m)) return std::max(m->renderer_count, 0);
  // Labels with a count of 0 fall back to the built-in pair, whereas an empty id list above counts
  // as no renderers.
  if (has_labels(m)) return m->renderer_count > 0 ? m->renderer_count : kBuiltInRenderers;
  return kBuiltInRenderers;
}

int launcher_model_renderer_offered(const LauncherModel* m) {
  if (m == nullptr || !m->renderer_offered) return 0;
  return (!has_ids(m) || m->renderer_count > 0) ? 1 : 0;
}

const char* launcher_model_renderer_id(const LauncherModel* m) { return m != nullptr ? m->settings.renderer_id : ""; }

// An id the host does not list changes nothing, so the earlier choice stays.
void launcher_model_set_renderer_id(LauncherModel* m, const char* id) {
  if (m == nullptr || !has_ids(m) || launcher_text::empty(id)) return;
  for (int i = 0; i < m->renderer_count; ++i) {
    if (m->renderer_ids[i] != nullptr && std::strcmp(m->renderer_ids[i], id) == 0) {
      m->settings.renderer_index = i;
      store_id(m, i);
      return;
    }
  }
}

void launcher_model_set_renderer(LauncherModel* m, int index) {
  if (m == nullptr || !m->renderer_offered) return;
  VantroLauncherCSettings& s = m->settings;
  if (has_ids(m) && m->renderer_count > 0) {
    // Out-of-range requests land on the nearest end: with three renderers, 7 becomes 2 and -1
    // becomes 0.
    s.renderer_index = std::clamp(index, 0, m->renderer_count - 1);
    store_id(m, s.renderer_index);
    return;
  }
  if (has_labels(m) && m->renderer_count > 0) {
    s.renderer_index = std::clamp(index, 0, m->renderer_count - 1);
  } else {
    s.renderer_index = index <= 0 ? index : 1;
  }
  // Without an id list no id belongs to the index, so an old one must not linger. The id branch
  // returns earlier and keeps the id it stored.
  s.renderer_id[0] = '\0';
}

const char* launcher_model_renderer_note(const LauncherModel* m) { return m != nullptr ? m->renderer_note : nullptr; }

const char* launcher_model_renderer_label_at(const LauncherModel* m, int i) {
  if (m == nullptr) return "";
  if (has_ids(m)) {
    if (i < 0 || i >= m->renderer_count) return "";
    // A missing or empty label falls back to the id itself, so a host may label only some of its
    // renderers.
    const char* label = m->renderer_labels != nullptr ? m->renderer_labels[i] : nullptr;
    if (!launcher_text::empty(label)) return label;
    return m->renderer_ids[i] != nullptr ? m->renderer_ids[i] : "";
  }
  if (has_labels(m) && m->renderer_count > 0) {
    if (i < 0 || i >= m->renderer_count) return "";
    return m->renderer_labels[i] != nullptr ? m->renderer_labels[i] : "";
  }
  // Every index except 0 reads the second label, which keeps the access inside a two-entry table.
  if (m->profile != nullptr && m->profile->renderer_labels != nullptr) return m->profile->renderer_labels[i == 0 ? 0 : 1];
  return i == 0 ? "Software" : "OpenGL";
}

const char* launcher_model_renderer_label(const LauncherModel* m) {
  if (m == nullptr) return "";
  int i = m->settings.renderer_index;
  // The saved index may exceed a shorter label list; with three labels, 5 shows the last one. The
  // setting itself is not changed.
  if (!has_ids(m) && has_labels(m) && m->renderer_count > 0) i = std::clamp(i, 0, m->renderer_count - 1);
  return launcher_model_renderer_label_at(m, i);
}

}  // extern "C"

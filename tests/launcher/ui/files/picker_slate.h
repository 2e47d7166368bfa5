// The pickers as the launcher starts: the built-in browser closed and empty, and the desktop
// picker not yet found failing (once it fails the launcher keeps to the built-in browser for
// the rest of the process). Every case of these files holds one for its whole run, so a case
// that opens the browser or fails the desktop picker leaves neither to the next.
#pragma once

#include "launcher/ui/picks/launcher_builtin_picker.h"
#include "launcher/ui/picks/launcher_pick.h"

namespace launcher_ui_test {

class PickerSlate {
 public:
  PickerSlate() { clear(); }
  ~PickerSlate() { clear(); }
  PickerSlate(const PickerSlate&) = delete;
  PickerSlate& operator=(const PickerSlate&) = delete;

 private:
  static void clear() {
    g_picker = BuiltinPicker();
    g_native_picker_failed = false;
  }
};

}  // namespace launcher_ui_test

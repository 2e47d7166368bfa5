// The online footer's automatch button as plain values, and the footer's width rule.
#pragma once

#include "launcher/core/launcher_netplay_table.h"

struct NpAutomatchButton {
  char label[80] = {};  // display form ("⚡ Queued 1:05")
  bool enabled = false;
  int state = 0;
  int waiting = 0;
  int seconds = 0;
  const char* tooltip = "";
};
NpAutomatchButton np_automatch_button(const VantroLauncherCNetplayCallbacks* table);
// The wide footer layout from 708 pixels on.
bool np_footer_wide(float width);

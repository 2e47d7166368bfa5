// Links of the mods views. Their addresses come from third-party package data, so only web
// addresses are ever opened, and never through a shell.
#ifndef GBAVANTRO_LAUNCHER_MOD_LINKS_H
#define GBAVANTRO_LAUNCHER_MOD_LINKS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/core/launcher_mod_records.h"

namespace mods {

// One piece of an author line: bytes [begin, end) of the text, a link when link is set.
struct AuthorRun {
  size_t begin;
  size_t end;
  const VantroLauncherCModAuthorLink* link;
};
// The author line cut into plain runs and links: from each position the link whose name stands
// earliest wins (the first in the array on a tie); names match exactly, case included.
std::vector<AuthorRun> split_author_runs(const char* author, const VantroLauncherCModAuthorLink* links,
                                         int32_t link_count);

// Our form of Dear ImGui's TextLinkOpenURL: the label as link text (never as a format); a click
// opens the address through vui::open_web_address. True when clicked.
bool text_link_open_url(const char* label, const char* url);

}  // namespace mods

#endif

// The files a run reads and keeps (its ROM, its BIOS, its battery save): no output of the run may
// land on one of them, whatever name leads there. Files are told apart by what the file system
// says they are (device and inode, links followed to their end; a name not yet taken by its
// folder's identity and its own name), never by how their paths are spelt: a symbolic link, a
// hard link, "./" or a second name for a folder all lead to the same file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gbavantro::platform {

struct RunFile {
  std::string role;  // "ROM", "BIOS", "battery save"
  std::string path;  // as the run names it
};

// Adds a file the run reads; its identity is taken again at every check, so a battery save made
// after the start is still recognised.
void add_run_file(std::string_view role, std::string_view path);
// Forgets every run file (the end of a run).
void clear_run_files();

// The run file a write to path would land on; nullopt when it lands on none of them. A path that
// names a descriptor (/dev/stdout) is checked through the file behind the descriptor.
std::optional<RunFile> run_file_at(std::string_view path);

// Whether two paths lead to the same file, by the same rules.
bool same_file(std::string_view a, std::string_view b);

// The one line that refuses what (an output's name, "--save") at path when it is a run file:
// "<what> names the run's <role> (<path>)"; empty when path is free.
std::string run_file_refusal(std::string_view what, std::string_view path);

}  // namespace gbavantro::platform

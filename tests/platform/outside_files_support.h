// What the outside-files tests put where a file from outside is expected, and how they watch a
// program or a call that must not block.
#pragma once

#include "support/child_end.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

namespace gbavantro::testing {

// Things in a file's place that a reader must not block on, read for ever or read at all.
enum class Planted { fifo, device_link, folder, unreadable, oversized };

inline constexpr Planted kPlantedKinds[] = {Planted::fifo, Planted::device_link, Planted::folder,
                                            Planted::unreadable, Planted::oversized};

const char* planted_name(Planted kind);
void PrintTo(Planted kind, std::ostream* out);

// "<row>_<kind>" for a table of named rows crossed with kPlantedKinds.
template <typename Row>
std::string planted_case_name(const ::testing::TestParamInfo<std::tuple<Row, Planted>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + planted_name(std::get<1>(info.param));
}

// Puts kind at path (parent folders made). An oversized file is sparse: limit + 1 bytes.
void plant(const std::filesystem::path& path, Planted kind, std::uint64_t limit);

// What a reader says about the planted thing in its "<path> not read: <reason>" line; empty for
// an unreadable file (those are skipped as each reader documents, without that line).
std::string refusal_reason(Planted kind, std::uint64_t limit);

// Type, mode, size, inode and modification time, as lstat sees them: equal before and after a
// run when nothing changed the file.
std::string file_identity(const std::filesystem::path& path);

// Lines of text that contain every one of the pieces.
int count_lines_with(const std::string& text, std::initializer_list<std::string> pieces);

// Runs call on a thread of its own; a call that has not returned within limit ends the test
// process with a failure, since a thread blocked on a FIFO or reading a device cannot be stopped.
void returns_within(std::chrono::milliseconds limit, const std::function<void()>& call);

}  // namespace gbavantro::testing

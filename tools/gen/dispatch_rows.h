// Rows of the two dispatch tables: one per translated guest instruction, the function's first
// with resume 0 and every later one with resume 1. The runtime bisects the tables, so the
// generator refuses to write rows that break their invariants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "family_model.h"

namespace gbavantro::gen {

struct DispatchRow {
  std::uint32_t addr = 0;
  bool thumb = false;
  bool resume = false;
  std::size_t function = 0;  // index into the function list the rows were built from
};

// Rows for every emitted instruction, sorted by address then instruction set. Where two
// functions claim one address in one instruction set, the function that starts there wins,
// else the one that starts nearest below it.
std::vector<DispatchRow> build_dispatch_rows(const std::vector<FamilyFunction>& functions, const GuestImage& image);

// Sorted, unique address and instruction set, exactly one start row per function and none of
// its rows below it. Empty result: the rows hold; otherwise the first violation.
std::string check_dispatch_rows(const std::vector<DispatchRow>& rows, std::size_t function_count);

}  // namespace gbavantro::gen

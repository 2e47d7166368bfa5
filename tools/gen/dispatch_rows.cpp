/*
 * Turns a list of translated functions into the sorted rows of a dispatch table and checks such
 * rows before they are written out. build_dispatch_rows makes one row per emitted instruction,
 * sorts the rows so that the preferred claimant of an address comes first, and drops the other
 * claimants. check_dispatch_rows walks finished rows and returns the first broken rule as text.
 * Rows hold indices, so the function list must keep its order for as long as they are used.
 */
#include "dispatch_rows.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace gbavantro::gen {
namespace {

std::string describe(const char* what, std::uint32_t addr, bool thumb) {
  char text[96];
  std::snprintf(text, sizeof text, "%s at 0x%08X (%s)", what, addr, thumb ? "Thumb" : "ARM");
  return text;
}

}  // namespace

std::vector<DispatchRow> build_dispatch_rows(const std::vector<FamilyFunction>& functions, const GuestImage& image) {
  std::vector<DispatchRow> all;
  for (std::size_t i = 0; i < functions.size(); ++i) {
    const FamilyFunction& f = functions[i];
    const bool thumb = f.fn.mode == CpuMode::THUMB;
    for (std::uint32_t addr : emitted_addresses(f, image)) {
      all.push_back({addr, thumb, addr != f.fn.start, i});
    }
  }
  // The winner of a shared (address, set) sorts first: a start row, then the innermost function.
  std::sort(all.begin(), all.end(), [&](const DispatchRow& a, const DispatchRow& b) {
    const std::uint32_t a_start = functions[a.function].fn.start;
    const std::uint32_t b_start = functions[b.function].fn.start;
    // Inverting the start makes the highest one sort first: for address 0x120, a function starting
    // at 0x110 beats one starting at 0x100. The index at the end leaves no ties, so the result
    // does not depend on how std::sort treats equal elements.
    return std::tuple(a.addr, a.thumb, a.resume, ~a_start, a.function) <
           std::tuple(b.addr, b.thumb, b.resume, ~b_start, b.function);
  });
  std::vector<DispatchRow> rows;
  rows.reserve(all.size());
  for (const DispatchRow& row : all) {
    // If two functions share start and mode, the later index loses its start row here, and
    // check_dispatch_rows then reports it.
    if (!rows.empty() && rows.back().addr == row.addr && rows.back().thumb == row.thumb) continue;
    rows.push_back(row);
  }
  return rows;
}

std::string check_dispatch_rows(const std::vector<DispatchRow>& rows, std::size_t function_count) {
  std::vector<std::size_t> start_rows(function_count, 0);
  std::vector<std::uint32_t> start_addr(function_count, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const DispatchRow& row = rows[i];
    if (row.function >= function_count) return describe("row of an unknown function", row.addr, row.thumb);
    if (i > 0) {
      const DispatchRow& prev = rows[i - 1];
      if (prev.addr > row.addr) return describe("rows out of order", row.addr, row.thumb);
      if (prev.addr == row.addr && prev.thumb == row.thumb) return describe("two rows", row.addr, row.thumb);
      if (prev.addr == row.addr && prev.thumb && !row.thumb) return describe("rows out of order", row.addr, row.thumb);
    }
    if (!row.resume) {
      ++start_rows[row.function];
      start_addr[row.function] = row.addr;
    }
  }
  for (std::size_t f = 0; f < function_count; ++f) {
    if (start_rows[f] != 1) return "function #" + std::to_string(f) + " has " + std::to_string(start_rows[f]) + " start rows";
  }
  for (const DispatchRow& row : rows) {
    // Needs a second pass: in address order, a row below the start is met before the start row is
    // known.
    if (row.addr < start_addr[row.function]) return describe("resume row below its function's start", row.addr, row.thumb);
  }
  return {};
}

}  // namespace gbavantro::gen

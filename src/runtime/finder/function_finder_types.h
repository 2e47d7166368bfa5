// Records of the function finder: what discovery starts from (seeds), what it produces
// (functions, jump tables, collisions) and what the caller declares about the image (data
// ranges, code copies). Plain values; the finder itself is in function_finder.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbavantro {

// Instruction set of a guest address. An instruction is 4 bytes in ARM, 2 in THUMB.
enum class CpuMode : std::uint8_t { ARM = 0, THUMB = 1 };

inline constexpr std::uint32_t kFinderArmInstrSize = 4;
inline constexpr std::uint32_t kFinderThumbInstrSize = 2;

inline constexpr std::uint32_t mode_instr_size(CpuMode mode) {
  return mode == CpuMode::THUMB ? kFinderThumbInstrSize : kFinderArmInstrSize;
}

// Every set and map of the finder keyed by address and mode uses this key: one address can hold
// an ARM and a Thumb function at once.
inline constexpr std::uint64_t function_key(std::uint32_t addr, CpuMode mode) {
  return static_cast<std::uint64_t>(addr) * 2 + static_cast<std::uint64_t>(mode);
}

struct FunctionSeed {
  std::uint32_t addr = 0;
  CpuMode mode = CpuMode::ARM;
  std::string name;            // empty: the default name "afunc_XXXXXXXX" / "tfunc_XXXXXXXX"
  std::uint32_t source = 0;    // image address the code is read from; 0: map addr through copies
  bool speculative = false;    // a guess: dropped when its discovery runs into a data range
  bool is_explicit = false;    // never truncated; becomes a resume point when inside another
};

struct Function {
  std::uint32_t start = 0;       // guest address of the first instruction
  std::uint32_t source = 0;      // image address of the first instruction
  CpuMode mode = CpuMode::ARM;
  std::string name;
  std::uint32_t end = 0;         // exclusive end of the code to translate
  std::uint32_t swept_end = 0;   // exclusive end of the linear sweep, before truncation
  std::vector<std::uint32_t> targets;        // branch and computed targets, in the order met
  bool has_indirect = false;
  std::vector<std::uint32_t> resume_points;  // sorted, unique once run() returns
  bool absorbed = false;         // transient mark of run(); false in every returned function

  Function() = default;
  Function(Function&&) noexcept = default;
  Function& operator=(Function&&) noexcept = default;
  Function(const Function&) = default;
  Function& operator=(const Function&) = default;
};

// Bytes that are never code (tables, literal data). Discovery stops at them; branches into them
// are collisions.
struct DataRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
  std::string name;
};

// The game copies `size` bytes from image address `src` to guest address `dest` at run time and
// runs them there: code at `dest` is discovered under its run-time address and read from `src`.
struct CodeCopy {
  std::uint32_t dest = 0;
  std::uint32_t src = 0;
  std::uint32_t size = 0;
  std::string name;
};

// Discovery wanted code at `addr`, inside a data range.
struct Collision {
  std::uint32_t addr = 0;
  std::uint32_t fn_start = 0;   // 0 for a seed
  std::string fn_name;
  std::string reason;           // "branch" or "seed"
  std::uint32_t range_start = 0;
  std::uint32_t range_end = 0;
  std::string range_name;
};

struct JumpTableRecord {
  std::uint32_t base = 0;        // address of entry 0
  std::uint32_t entry_size = 4;
  std::uint32_t count = 0;
  std::uint32_t site = 0;        // the dispatching instruction
  CpuMode mode = CpuMode::ARM;   // mode of the function holding the site
  bool is_bx = false;            // dispatch through BX (else a data-processing write of the pc)
  bool bounded = false;          // the count came from a compare bound
};

}  // namespace gbavantro

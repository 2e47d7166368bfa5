// The emitter's pre-pass over one function: which in-function addresses are loop heads (they
// need labels), which backward branches close loops without side effects (idle loops the
// runtime may skip ahead), and which BX instructions are returns (they may return through the
// host stack). Exposed for the emitter's tests.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>

#include "armv4t/arm_ir.h"
#include "runtime/finder/function_finder_types.h"

namespace gbavantro {

// Reads the instructions of one function from an image: bytes at source + (pc - start).
class FunctionBytes {
 public:
  FunctionBytes(const Function& fn, const std::uint8_t* image, std::uint64_t image_size, std::uint32_t image_base);

  bool thumb() const { return thumb_; }
  std::uint32_t step() const { return step_; }
  // The decoded instruction at guest address pc, or nothing when its bytes lie outside the image.
  std::optional<armv4t::Instr> decode_at(std::uint32_t pc) const;

 private:
  std::uint32_t start_;
  std::uint32_t source_;
  const std::uint8_t* image_;
  std::uint64_t image_size_;
  std::uint32_t image_base_;
  bool thumb_;
  std::uint32_t step_;
};

struct FunctionScan {
  std::unordered_set<std::uint32_t> labels;          // in-function backward branch targets
  std::unordered_set<std::uint32_t> idle_backedges;  // backward branches of side-effect-free loops
  std::unordered_set<std::uint32_t> returns;         // BX instructions that are returns
};

FunctionScan scan_function(const Function& fn, const FunctionBytes& bytes);

}  // namespace gbavantro

// The function emitter: one discovered guest function to the source text of its host function's
// body (resume switch, hook lines, one labelled and commented block per guest instruction, and
// the fall-through). The caller writes the head and the closing brace around it. The generator
// tool uses it for the translated family, the overlay compiler for missed functions at run time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "runtime/finder/function_finder_types.h"

namespace gbavantro {

// Host function names keyed by function_key(address, mode): branches and calls to these
// entries become direct host calls.
using HostNameMap = std::unordered_map<std::uint64_t, std::string>;

// The image holds the guest bytes at image_base..image_base+image_size. A function's bytes are
// read from its source address (its start when source is 0); labels, comments and the
// fall-through use its run-time addresses. alu_imm_sites and mod_hooked may be null.
std::string emit_function_body_str(const Function& fn, const std::uint8_t* image, std::uint64_t image_size,
                                   std::uint32_t image_base, const HostNameMap& names,
                                   const std::unordered_set<std::uint32_t>* alu_imm_sites,
                                   const std::unordered_set<std::uint64_t>* mod_hooked);

// The same text written to the stream with one fwrite.
void emit_function_body(std::FILE* out, const Function& fn, const std::uint8_t* image, std::uint64_t image_size,
                        std::uint32_t image_base, const HostNameMap& names,
                        const std::unordered_set<std::uint32_t>* alu_imm_sites,
                        const std::unordered_set<std::uint64_t>* mod_hooked);

}  // namespace gbavantro

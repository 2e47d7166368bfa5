/*
 * Turns one guest function into host source text, in two passes over the same bytes. A scan first
 * finds the branch targets, idle loops and returns; the second pass then decodes each instruction
 * again, writes its label if one is needed and lets the code generator produce its statements from
 * what the scan found. Entry lines go before the instructions and a dispatch to the end address
 * after them.
 */
#include "runtime/emitter/emit_function.h"

#include <cstdarg>
#include <vector>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/ir_format.h"
#include "runtime/emitter/emit_function_scan.h"

namespace gbavantro {
namespace {

constexpr std::size_t kAppendBuffer = 512;

// printf-style append. Nearly every line fits the stack buffer; a longer one is formatted again
// at its exact size. A formatting error appends nothing.
[[gnu::format(printf, 2, 3)]] void appendf(std::string& out, const char* format, ...) {
  char buffer[kAppendBuffer];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf leaves args unusable, so the second pass needs a copy of its own, ended on
  // both paths.
  va_copy(again, args);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  // The length leaves out the terminating NUL: 511 characters still fit the 512 bytes, while 512
  // are formatted again into 513.
  if (static_cast<std::size_t>(length) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(length));
  } else {
    std::vector<char> big(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    out.append(big.data(), static_cast<std::size_t>(length));
  }
  va_end(again);
}

// The emitted code clears the resume address before it jumps, so one request is used once; an
// address without a case enters at the top. The points must be distinct, or the switch gets
// duplicate cases, and must be instruction addresses the body loop reaches, or a goto has no
// label.
void append_resume_switch(std::string& out, const Function& fn) {
  out += "    if (g_runtime_resume_pc) {\n";
  out += "        uint32_t _resume = g_runtime_resume_pc; g_runtime_resume_pc = 0u;\n";
  out += "        switch (_resume) {\n";
  for (std::uint32_t point : fn.resume_points) appendf(out, "        case 0x%08Xu: goto L_%08X;\n", point, point);
  out += "        default: break;\n";
  out += "        }\n    }\n";
}

}  // namespace

std::string emit_function_body_str(const Function& fn, const std::uint8_t* image, std::uint64_t image_size,
                                   std::uint32_t image_base, const HostNameMap& names,
                                   const std::unordered_set<std::uint32_t>* alu_imm_sites,
                                   const std::unordered_set<std::uint64_t>* mod_hooked) {
  const FunctionBytes bytes(fn, image, image_size, image_base);
  // Must come before any text: a backward branch's target is written before the branch itself is
  // met. ctx keeps a pointer into this result.
  const FunctionScan scan = scan_function(fn, bytes);
  const bool resumable = !fn.resume_points.empty();
  const std::unordered_set<std::uint32_t> resume_points(fn.resume_points.begin(), fn.resume_points.end());

  armv4t::CodegenCtx ctx;
  ctx.names = &names;
  ctx.func_start = fn.start;
  ctx.func_end = fn.end;
  ctx.thumb = bytes.thumb() ? 1 : 0;
  ctx.idle_backedges = &scan.idle_backedges;
  ctx.thumb_alu_imm_sites = alu_imm_sites;
  ctx.link_targets = nullptr;

  std::string out;
  if (resumable) append_resume_switch(out, fn);
  // The resume jump stands above both hook lines, so a resumed function runs neither again. The
  // key includes the mode, so ARM and THUMB functions at one address stay apart.
  if (mod_hooked != nullptr && mod_hooked->count(function_key(fn.start, fn.mode)) != 0) {
    appendf(out, "    if (gba_mod_function_entry(0x%08Xu, %du, &g_cpu)) return;\n", fn.start, bytes.thumb() ? 1 : 0);
  }
  appendf(out, "    if (g_runtime_fn_entry_hook) g_runtime_fn_entry_hook(0x%08Xu);\n", fn.start);

  for (std::uint32_t pc = fn.start; pc < fn.end; pc += bytes.step()) {
    const std::optional<armv4t::Instr> instr = bytes.decode_at(pc);
    if (!instr) break;  // the bytes ran out: the fall-through below still names the end
    if (scan.labels.count(pc) != 0 || resume_points.count(pc) != 0) appendf(out, "L_%08X:\n", pc);
    appendf(out, "    /* %08X  %s */\n", pc, armv4t::format_ir(*instr).c_str());
    // ctx is shared by all instructions, so this is set afresh for each one; a return's flag would
    // otherwise carry over.
    ctx.bx_is_return = scan.returns.count(pc) != 0 ? 1 : 0;
    const std::string code = armv4t::ArmCodegen::emit_instr(*instr, ctx, nullptr);
    // Braces scope each instruction's locals between labels: a goto into the function must
    // not jump past a declaration that is still in scope.
    if (resumable) out += "    {\n";
    out += code;
    if (resumable) out += "    }\n";
    // Stops before pc wraps to 0 and the loop starts over: in THUMB, 0xFFFFFFFE is above
    // 0xFFFFFFFD and ends it.
    if (pc > UINT32_MAX - bytes.step()) break;
  }
  appendf(out, "    /* fall-through to 0x%08X */\n    g_cpu.R[15] = 0x%08Xu;\n    runtime_dispatch(0x%08Xu);\n    return;\n",
          fn.end, fn.end, fn.end);
  return out;
}

void emit_function_body(std::FILE* out, const Function& fn, const std::uint8_t* image, std::uint64_t image_size,
                        std::uint32_t image_base, const HostNameMap& names,
                        const std::unordered_set<std::uint32_t>* alu_imm_sites,
                        const std::unordered_set<std::uint64_t>* mod_hooked) {
  const std::string text =
      emit_function_body_str(fn, image, image_size, image_base, names, alu_imm_sites, mod_hooked);
  std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace gbavantro

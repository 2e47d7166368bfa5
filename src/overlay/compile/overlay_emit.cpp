#include "overlay/compile/overlay_emit.h"

#include <cstdio>
#include <unordered_set>

#include "runtime/emitter/emit_function.h"
#include "runtime/finder/function_finder.h"

namespace gbavantro {
namespace {

// Calls out of the seed are followed, so its closure is found whatever this bound says; it only
// limits what code-copy seeds would add (an overlay's finder has none).
constexpr std::uint64_t kFinderFunctionLimit = 256;
constexpr std::size_t kLineBuffer = 160;

// The frame before the body: the header, export macros that give C linkage under C++ and
// plain export under C, the table pointer and the two fixed exports.
constexpr const char* kModuleFrame =
    "#include \"overlay_runtime_arm.h\"\n"
    "\n"
    "#ifdef _WIN32\n"
    "#define OVL_DLLEXPORT __declspec(dllexport)\n"
    "#else\n"
    "#define OVL_DLLEXPORT __attribute__((visibility(\"default\")))\n"
    "#endif\n"
    "#ifdef __cplusplus\n"
    "#define OVL_EXPORT extern \"C\" OVL_DLLEXPORT\n"
    "#else\n"
    "#define OVL_EXPORT OVL_DLLEXPORT\n"
    "#endif\n"
    "\n"
    "const GbaOverlayCallbacks* g_ovl = 0;\n";

const Function* find_entry(const FunctionFinder& finder, std::uint32_t pc, bool thumb) {
  const CpuMode mode = thumb ? CpuMode::THUMB : CpuMode::ARM;
  for (const Function& fn : finder.functions) {
    if (fn.start == pc && fn.mode == mode) return &fn;
  }
  return nullptr;
}

}  // namespace

std::string emit_overlay_c(std::uint32_t pc, bool thumb, const std::uint8_t* image, std::uint64_t image_size,
                           std::uint32_t base, std::uint32_t* end) {
  FunctionFinder finder(image, image_size, base);
  FunctionSeed seed;
  seed.addr = pc;
  seed.mode = thumb ? CpuMode::THUMB : CpuMode::ARM;
  finder.add_seed(seed);
  finder.run(kFinderFunctionLimit);
  const Function* fn = find_entry(finder, pc, thumb);
  // A start whose first instruction does not decode in this state holds no function.
  if (fn == nullptr || fn->end <= fn->start) return {};
  if (end != nullptr) *end = fn->end;

  // No host names: every call and every exit dispatches. The function is hooked, so a
  // registered mod hook can stand in for the healed function.
  const HostNameMap no_names;
  const std::unordered_set<std::uint64_t> hooked = {function_key(fn->start, fn->mode)};
  const std::string body = emit_function_body_str(*fn, image, image_size, base, no_names, nullptr, &hooked);

  char line[kLineBuffer];
  std::string out = "// AUTO-GENERATED Stage-2 self-heal overlay. Do not edit.\n";
  std::snprintf(line, sizeof line, "// function 0x%08X mode=%s end=0x%08X\n", pc, thumb ? "thumb" : "arm", fn->end);
  out += line;
  out += kModuleFrame;
  std::snprintf(line, sizeof line, "OVL_EXPORT uint32_t overlay_abi(void) { return %uu; }\n", kOverlayAbiVersion);
  out += line;
  out += "OVL_EXPORT void overlay_init(const GbaOverlayCallbacks* cb) { g_ovl = cb; }\n\n";
  std::snprintf(line, sizeof line, "OVL_EXPORT void func_%08X(void) {\n", pc);
  out += line;
  out += body;
  out += "}\n";
  return out;
}

}  // namespace gbavantro

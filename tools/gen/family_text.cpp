/*
 * Renders the table files, the shared header and the digest record as strings, without touching
 * the disk. Each renderer opens with file_banner and appends its C or C++ source from the family,
 * the rows or the digests it is given. The text depends on the arguments alone, with no time or
 * path in it, so equal input gives equal text and write_family_files can leave such files as they
 * are.
 */
#include "family_text.h"

#include <algorithm>
#include <cstdio>

namespace gbavantro::gen {
namespace {

// The suffix makes the constant unsigned in the generated C: 0x08000100 is written as 0x08000100u.
std::string hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08Xu", value);
  return text;
}

}  // namespace

std::string file_banner(const ImageDigests& d) {
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08x", d.rom_crc32);
  return "/* Translated guest code written by gbavantro-gen; regenerated from the images, never edited.\n"
         " * ROM sha1 " + d.rom_sha1 + " crc32 " + crc + "; BIOS sha1 " +
         (d.bios_sha1.empty() ? std::string("(none)") : d.bios_sha1) + ". */\n";
}

std::string render_family_header(const Family& family, const ImageDigests& digests) {
  std::string out = file_banner(digests);
  out += "#ifndef GBAVANTRO_GENERATED_FAMILY_H\n#define GBAVANTRO_GENERATED_FAMILY_H\n\n";
  out += "#include \"runtime/core/runtime_arm.h\"\n\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
  for (const auto* list : {&family.cart, &family.bios_functions}) {
    for (const FamilyFunction& f : *list) out += "void " + f.host_name + "(void);\n";
  }
  out += "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";
  return out;
}

std::string render_dispatch_table(const std::vector<FamilyFunction>& functions, const std::vector<DispatchRow>& rows,
                                  const char* table_name, const char* length_name, const ImageDigests& digests,
                                  const std::string& trailer) {
  std::string out = file_banner(digests);
  out += "#include \"family.h\"\n\n";
  // Standard C has neither empty arrays nor empty initializer lists, so a table without rows
  // becomes a null pointer with length 0.
  if (rows.empty()) {
    out += "const DispatchEntry* const " + std::string(table_name) + " = 0;\n";
  } else {
    out += "/* address, Thumb, resume, host function: sorted by address */\n";
    out += "static const DispatchEntry kRows[] = {\n";
    for (const DispatchRow& row : rows) {
      // The index is only right if functions is the same list, in the same order, that
      // build_dispatch_rows was given. A Thumb resume row at 0x08000102 comes out as {0x08000102u,
      // 1u, 1u, name}.
      out += "    {" + hex32(row.addr) + ", " + (row.thumb ? "1u" : "0u") + ", " + (row.resume ? "1u" : "0u") + ", " +
             functions[row.function].host_name + "},\n";
    }
    out += "};\nconst DispatchEntry* const " + std::string(table_name) + " = kRows;\n";
  }
  out += "const uint32_t " + std::string(length_name) + " = " + std::to_string(rows.size()) + "u;\n";
  out += trailer;
  return out;
}

std::string render_cartridge_symbols(const Family& family, const ImageDigests& digests) {
  std::string out = file_banner(digests);
  out += "#include \"runtime/core/symbol_lookup.h\"\n\n";
  // One entry per cartridge function at its start, named by its host function, sorted by address.
  std::vector<const FamilyFunction*> sorted;
  for (const FamilyFunction& f : family.cart) sorted.push_back(&f);
  // Only pointers are sorted, so the indices that dispatch rows hold into family.cart stay valid.
  // The stable sort keeps functions with the same start in their list order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const FamilyFunction* a, const FamilyFunction* b) { return a->fn.start < b->fn.start; });
  const std::size_t count = sorted.size();
  // An empty family still gets an array of one zero entry, because C has no zero-length arrays.
  // The length written below stays 0, so the filler does not count as a symbol.
  out += "const GbaSymbolEntry kGbaSymbolMap[" + std::to_string(count == 0 ? 1 : count) + "] = {\n";
  for (const FamilyFunction* f : sorted) out += "    {" + hex32(f->fn.start) + ", 0u, \"" + f->host_name + "\"},\n";
  if (count == 0) out += "    {0u, 0u, 0},\n";
  out += "};\nconst uint32_t kGbaSymbolMapLen = " + std::to_string(count) + "u;\n\n";
  out += "/* Registered before main runs, so every trace and report can name guest addresses. */\n";
  out += "__attribute__((constructor)) static void gf_register_cartridge_symbols(void) {\n";
  out += "    gba_symbol_register_cart(kGbaSymbolMap, kGbaSymbolMapLen);\n}\n";
  return out;
}

std::string render_expected_digests(const ImageDigests& d) {
  std::string out = file_banner(d);
  out += "#include \"runner/config/expected_digests.h\"\n\nnamespace gbavantro {\n\n";
  out += "const ExpectedDigests& expected_digests() {\n";
  // A function-local static lives until the program ends, so the reference handed out stays valid.
  out += "  static const ExpectedDigests kTranslated{\"" + d.rom_sha1 + "\", " + hex32(d.rom_crc32) + ", \"" +
         d.bios_sha1 + "\", " + std::to_string(d.rom_size) + "u};\n";
  out += "  return kTranslated;\n}\n\n}  // namespace gbavantro\n";
  return out;
}

}  // namespace gbavantro::gen

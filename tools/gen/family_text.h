// Pieces of generated text shared by the code files and the table files.
#pragma once

#include <string>
#include <vector>

#include "dispatch_rows.h"
#include "family_model.h"
#include "family_writer.h"

namespace gbavantro::gen {

// The comment every generated file starts with: where it came from, not to be edited.
std::string file_banner(const ImageDigests& digests);

// family.h: the runtime contract and a prototype per host function.
std::string render_family_header(const Family& family, const ImageDigests& digests);

// One table file: the rows as a constant array, its pointer and count under the given names.
std::string render_dispatch_table(const std::vector<FamilyFunction>& functions, const std::vector<DispatchRow>& rows,
                                  const char* table_name, const char* length_name, const ImageDigests& digests,
                                  const std::string& trailer);

std::string render_cartridge_symbols(const Family& family, const ImageDigests& digests);
std::string render_expected_digests(const ImageDigests& digests);

}  // namespace gbavantro::gen

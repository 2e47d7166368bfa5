// Names the generator writes into C source: host function names and file stems.
#pragma once

#include <string_view>

namespace gbavantro::gen {

// [A-Za-z_][A-Za-z0-9_]*, not a C or C++ keyword.
bool is_c_identifier(std::string_view name);

// Lower-case letters, digits and '_', not empty: safe as a file name on every host.
bool is_file_stem(std::string_view name);

}  // namespace gbavantro::gen

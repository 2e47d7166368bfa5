# Warnings every target of ours compiles with. Third-party code does not get them.
# (-Wnull-dereference is left out: at -O3 it reports dozens of false positives inside libstdc++.)
add_library(gbavantro_warnings INTERFACE)
target_compile_options(gbavantro_warnings INTERFACE
  -Wall -Wextra -Wshadow=local -Wcast-align
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wnon-virtual-dtor>)

# Every library and executable of ours: warnings plus the shared include roots.
function(gbavantro_target_defaults target)
  target_link_libraries(${target} PRIVATE gbavantro_warnings)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

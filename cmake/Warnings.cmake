# Warnings every target of ours compiles with. Third-party code does not get them.
# (-Wnull-dereference is left out: at -O3 it reports dozens of false positives inside libstdc++.)
add_library(gbavantro_warnings INTERFACE)
target_compile_options(gbavantro_warnings INTERFACE
  -Wall -Wextra -Wshadow=local -Wcast-align
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual -Wnon-virtual-dtor>)

# Every library and executable of ours: warnings. Targets under src/ see only the include roots
# of the libraries they link (IncludeRoots.cmake); the others (tests, tools, benchmarks, the
# launcher) also see the whole source tree, privately, so nothing reaches a library through them.
function(gbavantro_target_defaults target)
  target_link_libraries(${target} PRIVATE gbavantro_warnings)
  set(src ${PROJECT_SOURCE_DIR}/src)
  cmake_path(IS_PREFIX src ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE inside)
  if(NOT inside)
    target_include_directories(${target} PRIVATE ${src})
  endif()
endfunction()

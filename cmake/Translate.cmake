# gbavantro_translate(NAME <name> ROM <image> [BIOS <image>] [CONFIG <file>...] [SHARDS <n>]
#                     [RUNTIME <target>...] [DEPENDS <target>...])
# Runs gbavantro-gen over the images and builds what it writes into a static library,
# gbavantro_family_<name>_code: the translated functions, both dispatch tables, the cartridge
# symbol table and expected_digests(). Executables link gbavantro_family_<name>, which takes
# the whole archive (the runtime core reads the tables, the tables name every function, and a
# static initialiser registers the symbols, so nothing may be dropped or ordered away) followed
# by RUNTIME (the machine-coupled runtime that serves the translated code's ticks, bus accesses
# and interrupts; tests leave it out and bring stand-ins) and the runtime core. Files land in
# <build>/generated/<name>/.
#
# The generator writes one file per 32 KiB of ROM, a number nobody knows before the ROM exists,
# so the library compiles a fixed set of shard files that include them. The family is
# regenerated when an image, a configuration file or the generator (the translator kit) changes;
# the generator leaves unchanged files alone, so only what changed recompiles.
#
# Generated code is always optimised with sibling calls: every exit of a translated function is
# a final call of the next one, and without tail calls a long guest loop overflows the host stack.
set(GBAVANTRO_TRANSLATE_DEFAULT_SHARDS 8)

function(gbavantro_translate)
  cmake_parse_arguments(T "" "NAME;ROM;BIOS;SHARDS" "CONFIG;DEPENDS;RUNTIME" ${ARGN})
  if(NOT T_NAME OR NOT T_ROM)
    message(FATAL_ERROR "gbavantro_translate needs NAME and ROM")
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS ${GBAVANTRO_TRANSLATE_DEFAULT_SHARDS})
  endif()
  set(out ${CMAKE_BINARY_DIR}/generated/${T_NAME})

  set(sources
    ${out}/cartridge_dispatch.c
    ${out}/bios_dispatch_table.c
    ${out}/cartridge_symbols.c
    ${out}/expected_digests.cpp)
  math(EXPR last_shard "${T_SHARDS} - 1")
  foreach(i RANGE 0 ${last_shard})
    if(i LESS 10)
      set(i "0${i}")
    endif()
    list(APPEND sources ${out}/shard_${i}.c)
  endforeach()

  set(args --rom ${T_ROM} --out ${out} --shards ${T_SHARDS})
  set(inputs ${T_ROM})
  if(T_BIOS)
    list(APPEND args --bios ${T_BIOS})
    list(APPEND inputs ${T_BIOS})
  endif()
  foreach(config ${T_CONFIG})
    list(APPEND args --config ${config})
    list(APPEND inputs ${config})
  endforeach()

  add_custom_command(
    OUTPUT ${sources} ${out}/family.h
    COMMAND gbavantro-gen ${args}
    DEPENDS gbavantro-gen ${inputs} ${T_DEPENDS}
    COMMENT "translating family ${T_NAME}"
    VERBATIM)

  set(lib gbavantro_family_${T_NAME}_code)
  add_library(${lib} STATIC ${sources})
  # Generated text: no warning set of ours, the include root and the generated folder only.
  target_include_directories(${lib} PRIVATE ${out} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${lib} PRIVATE -O2 -foptimize-sibling-calls)
  # The contract's hot calls become inline fast paths with out-of-line slow paths (runtime_fast.h).
  target_compile_definitions(${lib} PRIVATE RUNTIME_ARM_FAST_PATHS=1)
  # Families link into executables only (overlays compile emitted text on their own): as
  # position-independent executable code the runtime's globals are addressed directly, not
  # through the global offset table, on every access of every instruction.
  set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${lib} PRIVATE -fPIE)
  # The inline fast paths reach the runtime core's state: it must follow the code on every link line.
  target_link_libraries(${lib} INTERFACE gbavantro_runtime_core)
  if(T_DEPENDS)
    add_dependencies(${lib} ${T_DEPENDS})
  endif()

  add_library(gbavantro_family_${T_NAME} INTERFACE)
  target_link_libraries(gbavantro_family_${T_NAME} INTERFACE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>" ${T_RUNTIME} gbavantro_runtime_core)
endfunction()

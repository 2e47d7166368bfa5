# gbavantro_translate(NAME <name> ROM <image> [BIOS <image>] [CONFIG <file>...]
#                     [ROM_SIZE <bytes>] [SHARDS <n>] [RUNTIME <target>...] [DEPENDS <target>...])
# Runs gbavantro-gen over the images and builds what it writes into a static library,
# gbavantro_family_<name>_code: the translated functions, both dispatch tables, the cartridge
# symbol table and expected_digests(). Executables link gbavantro_family_<name>, which takes
# the whole archive (the runtime core reads the tables, the tables name every function, and a
# static initialiser registers the symbols, so nothing may be dropped or ordered away) followed
# by RUNTIME (the machine-coupled runtime that serves the translated code's ticks, bus accesses
# and interrupts; tests leave it out and bring stand-ins) and the runtime core. Files land in
# <build>/generated/<name>/.
#
# The generator writes one file per 32 KiB of ROM (cut smaller where a range is dense with code),
# a number nobody knows before the ROM exists, so the library compiles shard files that include
# them, one per GBAVANTRO_TRANSLATE_UNIT_KIB of the image. ROM_SIZE (for an image that exists at
# configure time: gbavantro_image_size) gives their number, with one more for code outside the
# ROM and one per four units for the parts cut from dense ranges. A compile of one shard then
# stays well under a gigabyte and a minute whatever the size of the cartridge, so the build
# keeps every core busy to the end; a change inside one function recompiles its shard only.
# Shards of ranges without code are a line each. SHARDS gives the number instead, for small
# images built during the build. The family is regenerated when an image, a configuration file
# or the generator (the translator kit) changes; the generator leaves unchanged files alone, so
# only what changed recompiles.
#
# Generated code is always optimised with sibling calls: every exit of a translated function is
# a final call of the next one, and without tail calls a long guest loop overflows the host stack.
set(GBAVANTRO_TRANSLATE_DEFAULT_SHARDS 8)
set(GBAVANTRO_TRANSLATE_UNIT_KIB 32 CACHE STRING "KiB of ROM per compile unit of translated code (a multiple of 32)")
if(NOT GBAVANTRO_TRANSLATE_UNIT_KIB MATCHES "^[1-9][0-9]*$" OR GBAVANTRO_TRANSLATE_UNIT_KIB GREATER 32768)
  message(FATAL_ERROR "GBAVANTRO_TRANSLATE_UNIT_KIB must be a multiple of 32 up to 32768")
endif()
math(EXPR _rest "${GBAVANTRO_TRANSLATE_UNIT_KIB} % 32")
if(_rest)
  message(FATAL_ERROR "GBAVANTRO_TRANSLATE_UNIT_KIB must be a multiple of 32 up to 32768")
endif()
unset(_rest)

# Shard compiles run in a Ninja pool sized by memory as well as cores: at -O2 one unit takes up
# to GBAVANTRO_GENERATED_COMPILE_MIB of memory, and the rest of the machine keeps a reserve.
set(GBAVANTRO_GENERATED_COMPILE_MIB 1024 CACHE STRING "Memory one compile of translated code may take (MiB)")
set(GBAVANTRO_GENERATED_JOBS "" CACHE STRING "Parallel compiles of translated code (empty: from memory and cores)")
if(GBAVANTRO_GENERATED_JOBS)
  set(_jobs ${GBAVANTRO_GENERATED_JOBS})
else()
  cmake_host_system_information(RESULT _mem QUERY TOTAL_PHYSICAL_MEMORY)  # MiB
  cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
  set(_reserve_mib 2048)
  math(EXPR _jobs "(${_mem} - ${_reserve_mib}) / ${GBAVANTRO_GENERATED_COMPILE_MIB}")
  if(_jobs GREATER _cores)
    set(_jobs ${_cores})
  endif()
  if(_jobs LESS 1)
    set(_jobs 1)
  endif()
  unset(_mem)
  unset(_cores)
  unset(_reserve_mib)
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS gbavantro_generated=${_jobs})
unset(_jobs)

# gbavantro_image_size(<var> <image>): the image's size in bytes, and a new configure when the
# image changes, so the shard count follows it. Empty when the image does not exist yet.
function(gbavantro_image_size var image)
  set(size "")
  if(EXISTS ${image})
    file(SIZE ${image} size)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${image})
  endif()
  set(${var} "${size}" PARENT_SCOPE)
endfunction()

function(gbavantro_translate)
  cmake_parse_arguments(T "" "NAME;ROM;BIOS;SHARDS;ROM_SIZE" "CONFIG;DEPENDS;RUNTIME" ${ARGN})
  if(NOT T_NAME OR NOT T_ROM)
    message(FATAL_ERROR "gbavantro_translate needs NAME and ROM")
  endif()
  set(unit_bytes 0)
  math(EXPR unit_bytes "${GBAVANTRO_TRANSLATE_UNIT_KIB} * 1024")
  if(T_SHARDS)
  elseif(T_ROM_SIZE)
    # One per unit of the image, one for code outside the ROM, and one per four units for the
    # parts the generator cuts from ranges dense with code.
    math(EXPR units "(${T_ROM_SIZE} + ${unit_bytes} - 1) / ${unit_bytes}")
    math(EXPR T_SHARDS "${units} + 1 + (${units} + 3) / 4")
  else()
    set(T_SHARDS ${GBAVANTRO_TRANSLATE_DEFAULT_SHARDS})
  endif()
  set(out ${CMAKE_BINARY_DIR}/generated/${T_NAME})

  set(sources
    ${out}/cartridge_dispatch.c
    ${out}/bios_dispatch_table.c
    ${out}/cartridge_symbols.c
    ${out}/expected_digests.cpp)
  set(shard_sources)
  math(EXPR last_shard "${T_SHARDS} - 1")
  foreach(i RANGE 0 ${last_shard})
    if(i LESS 10)
      set(i "0${i}")
    endif()
    list(APPEND shard_sources ${out}/shard_${i}.c)
  endforeach()

  set(args --rom ${T_ROM} --out ${out} --shards ${T_SHARDS} --unit-kib ${GBAVANTRO_TRANSLATE_UNIT_KIB})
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
    OUTPUT ${sources} ${shard_sources} ${out}/family.h
    COMMAND gbavantro-gen ${args}
    DEPENDS gbavantro-gen ${inputs} ${T_DEPENDS}
    COMMENT "translating family ${T_NAME}"
    VERBATIM)

  set(lib gbavantro_family_${T_NAME}_code)
  add_library(${lib} STATIC ${sources} ${shard_sources})
  # Generated text: no warning set of ours, the include root and the generated folder only.
  target_include_directories(${lib} PRIVATE ${out} ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${lib} PRIVATE -O2 -foptimize-sibling-calls)
  # The contract's hot calls become inline fast paths with out-of-line slow paths (runtime_fast.h);
  # translated text stores no gate flag by name, so it reads the gate block directly (runtime_fast_gate.h).
  target_compile_definitions(${lib} PRIVATE RUNTIME_ARM_FAST_PATHS=1 RUNTIME_ARM_TRANSLATED=1)
  # Families link into executables only (overlays compile emitted text on their own): as
  # position-independent executable code the runtime's globals are addressed directly, not
  # through the global offset table, on every access of every instruction.
  set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${lib} PRIVATE -fPIE)
  # The inline fast paths reach the runtime core's state: it must follow the code on every link line.
  target_link_libraries(${lib} INTERFACE gbavantro_runtime_core)
  set_target_properties(${lib} PROPERTIES JOB_POOL_COMPILE gbavantro_generated)
  if(T_DEPENDS)
    add_dependencies(${lib} ${T_DEPENDS})
  endif()

  add_library(gbavantro_family_${T_NAME} INTERFACE)
  target_link_libraries(gbavantro_family_${T_NAME} INTERFACE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>" ${T_RUNTIME} gbavantro_runtime_core)
endfunction()

# gbavantro_add_game(<target> FAMILY <name> DIR <folder> [OUTPUT_NAME <name>]): the game's
# executable built with the translated family gbavantro_family_<name> into <folder>. The family
# comes first on the link line: its whole archive calls into the machine-coupled runtime.
function(gbavantro_add_game target)
  cmake_parse_arguments(G "" "FAMILY;DIR;OUTPUT_NAME" "" ${ARGN})
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/runner/main.cpp)
  gbavantro_target_defaults(${target})
  target_link_libraries(${target} PRIVATE gbavantro_family_${G_FAMILY} gbavantro_launcher_boot gbavantro_game_runner)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${G_DIR})
  if(G_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${G_OUTPUT_NAME})
  endif()
endfunction()

# cmake -DNM=<arm-none-eabi-nm> -DELF=<image.elf> -DOUT=<config.gen>
#       [-DOMIT=<name,...>] [-DMIN_ADDRESS=<address>] -P ElfSeeds.cmake
#
# Writes a gbavantro-gen configuration for an image of our own (our BIOS, a test cartridge) from
# the symbols of its linked ELF:
#   seed  every code label, so bodies reached only through tables, pointers or computed branches
#         (BIOS calls, interrupt handlers) are translated too, whatever the layout of the day;
#   omit  each function named in OMIT (comma-separated), so a run reaches it through the
#         dispatch-miss path; a name the ELF has no code label for is an error;
#   copy  the block the start-up code copies out of ROM (__iwram_start, __iwram_end,
#         __iwram_load), when it holds code.
# Labels below MIN_ADDRESS are not seeds: a cartridge's ELF names addresses of the BIOS it calls,
# which is never part of the cartridge's family. Code and data are told apart by the ARM mapping
# symbols ($a ARM, $t Thumb, $d data); linker-made names ("__" first) are not seeds.
#
# The file is rewritten only when its text changes, so the families translated from it are
# regenerated only then.
cmake_minimum_required(VERSION 3.25)

foreach(required NM ELF OUT)
  if("${${required}}" STREQUAL "")
    message(FATAL_ERROR "ElfSeeds.cmake needs -D${required}=...")
  endif()
endforeach()
if("${MIN_ADDRESS}" STREQUAL "")
  set(MIN_ADDRESS 0)
endif()
math(EXPR min_address "${MIN_ADDRESS}")
string(REPLACE "," ";" omit_names "${OMIT}")

execute_process(COMMAND ${NM} --special-syms -n ${ELF} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${ELF}")
endif()
string(REPLACE "\n" ";" lines "${listing}")

# nm -n lists by address, so both lists below come out ascending. Linker-script names such as
# __iwram_start have type '?' (or 'A' for a load address).
set(map_addrs)
set(map_modes)
set(label_addrs)
set(label_names)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9a-fA-F]+) ([A-Za-z?]) (.+)$")
    continue()
  endif()
  math(EXPR addr "0x${CMAKE_MATCH_1}")
  set(type ${CMAKE_MATCH_2})
  set(name ${CMAKE_MATCH_3})
  if(name MATCHES "^\\$a")
    list(APPEND map_addrs ${addr})
    list(APPEND map_modes arm)
  elseif(name MATCHES "^\\$t")
    list(APPEND map_addrs ${addr})
    list(APPEND map_modes thumb)
  elseif(name MATCHES "^\\$d")
    list(APPEND map_addrs ${addr})
    list(APPEND map_modes data)
  elseif(name MATCHES "^__iwram_(start|end|load)$")
    set(iwram_${CMAKE_MATCH_1} ${addr})
  elseif(type MATCHES "^[TtWw]$" AND NOT name MATCHES "^__" AND addr GREATER_EQUAL min_address)
    list(APPEND label_addrs ${addr})
    list(APPEND label_names ${name})
  endif()
endforeach()

set(has_copy FALSE)
if(DEFINED iwram_start OR DEFINED iwram_end OR DEFINED iwram_load)
  if(NOT (DEFINED iwram_start AND DEFINED iwram_end AND DEFINED iwram_load))
    message(FATAL_ERROR "${ELF} names only some of __iwram_start, __iwram_end and __iwram_load")
  endif()
  set(has_copy TRUE)
endif()

set(text "# Written at build time from the symbols of ${ELF}.\n")
set(iwram_code FALSE)
set(omitted)
# What lies at a label is said by the last mapping symbol at or below it; both lists ascend, so
# one walk over the mapping symbols serves every label.
list(LENGTH map_addrs map_count)
set(next_map 0)
set(mode data)
foreach(addr name IN ZIP_LISTS label_addrs label_names)
  while(next_map LESS map_count)
    list(GET map_addrs ${next_map} at)
    if(at GREATER addr)
      break()
    endif()
    list(GET map_modes ${next_map} mode)
    math(EXPR next_map "${next_map} + 1")
  endwhile()
  if(mode STREQUAL "data")
    continue()
  endif()
  if(has_copy AND addr GREATER_EQUAL iwram_start AND addr LESS iwram_end)
    set(iwram_code TRUE)
  endif()
  math(EXPR hex "${addr}" OUTPUT_FORMAT HEXADECIMAL)
  string(APPEND text "seed ${hex} ${mode}\n")
  if(name IN_LIST omit_names)
    string(APPEND text "omit ${hex} ${mode}\n")
    list(APPEND omitted ${name})
  endif()
endforeach()
foreach(name IN LISTS omit_names)
  if(NOT name IN_LIST omitted)
    message(FATAL_ERROR "${ELF} has no code label ${name} to leave out")
  endif()
endforeach()
if(iwram_code)
  math(EXPR dest "${iwram_start}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR src "${iwram_load}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR bytes "${iwram_end} - ${iwram_start}" OUTPUT_FORMAT HEXADECIMAL)
  string(APPEND text "copy ${dest} ${src} ${bytes} iwram\n")
endif()

if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")

# gbavantro_cartridge_refusal(<var> <image>): why the game's start-up would refuse <image> as a
# cartridge, in the game's own words, or empty when it would not. The same checks in the same
# order as the runner's: the size (192 bytes to 64 MiB: "invalid ROM size: <n> bytes"), then
# the header ("invalid ROM header: <reason>"): the entry word an ARM branch with condition
# "always", the fixed byte at 0xB2 0x96, the main unit code at 0xB3 zero. A test holds both to
# the same words on the same files.
#
# gbavantro_require_cartridge(<image> <setting>): the configure step ends there, naming the
# setting, when <image> would be refused: a build that translates a file that is no cartridge
# would only make a game that refuses it. An image that does not exist (yet) passes.
#
# Script mode, as the tests run it: cmake -DIMAGE=<file> -P RomHeader.cmake fails the same way,
# with the setting named GBAVANTRO_ROM.
set(_gbavantro_min_rom_bytes 192)        # the cartridge header
set(_gbavantro_max_rom_bytes 67108864)   # 64 MiB, the cartridge address space
set(_gbavantro_branch_mask 0xFE)         # top byte of the entry word: cond 0xE, bits 27-25 101
set(_gbavantro_branch_always 0xEA)
set(_gbavantro_fixed_hex_offset 356)     # byte 0xB2, two hex digits a byte
set(_gbavantro_fixed_value 0x96)
set(_gbavantro_unit_hex_offset 358)      # byte 0xB3
set(_gbavantro_entry_top_hex_offset 6)   # byte 3 of the little-endian entry word

function(gbavantro_cartridge_refusal var image)
  file(SIZE "${image}" size)
  if(size LESS _gbavantro_min_rom_bytes OR size GREATER _gbavantro_max_rom_bytes)
    set(${var} "invalid ROM size: ${size} bytes" PARENT_SCOPE)
    return()
  endif()
  file(READ "${image}" head LIMIT ${_gbavantro_min_rom_bytes} HEX)
  string(SUBSTRING "${head}" ${_gbavantro_entry_top_hex_offset} 2 entry_top)
  string(SUBSTRING "${head}" ${_gbavantro_fixed_hex_offset} 2 fixed)
  string(SUBSTRING "${head}" ${_gbavantro_unit_hex_offset} 2 unit)
  # math reads hex and writes decimal, which is what if() compares.
  math(EXPR entry_top "0x${entry_top} & ${_gbavantro_branch_mask}")
  math(EXPR fixed "0x${fixed}")
  math(EXPR unit "0x${unit}")
  math(EXPR branch_always "${_gbavantro_branch_always}")
  math(EXPR fixed_value "${_gbavantro_fixed_value}")
  set(reason "")
  if(NOT entry_top EQUAL branch_always)
    set(reason "entry word is not an ARM B/BL")
  elseif(NOT fixed EQUAL fixed_value)
    set(reason "fixed byte 0xB2 != 0x96")
  elseif(NOT unit EQUAL 0)
    set(reason "main unit code != 0")
  endif()
  if(reason)
    set(${var} "invalid ROM header: ${reason}" PARENT_SCOPE)
  else()
    set(${var} "" PARENT_SCOPE)
  endif()
endfunction()

function(gbavantro_require_cartridge image setting)
  if(NOT EXISTS "${image}")
    return()
  endif()
  gbavantro_cartridge_refusal(refusal "${image}")
  if(refusal)
    message(FATAL_ERROR "${setting}=${image} is not a cartridge image the game can run: ${refusal}")
  endif()
endfunction()

if(DEFINED CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED IMAGE)
    message(FATAL_ERROR "usage: cmake -DIMAGE=<file> -P RomHeader.cmake")
  endif()
  gbavantro_require_cartridge("${IMAGE}" GBAVANTRO_ROM)
endif()

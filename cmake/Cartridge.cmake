# Cartridges and BIOS images of our own, built from assembly and freestanding C with the
# arm-none-eabi toolchain. The host compiler builds everything else, so these are custom
# commands rather than a second CMake toolchain.
find_program(GBAVANTRO_ARM_CC arm-none-eabi-gcc)
find_program(GBAVANTRO_ARM_OBJCOPY arm-none-eabi-objcopy)
if(NOT GBAVANTRO_ARM_CC OR NOT GBAVANTRO_ARM_OBJCOPY)
  message(FATAL_ERROR "arm-none-eabi-gcc and arm-none-eabi-objcopy are needed: run scripts/setup")
endif()

set(GBAVANTRO_ARM_FLAGS
  -mcpu=arm7tdmi -mthumb-interwork -ffreestanding -fno-builtin -nostdlib
  -ffunction-sections -fdata-sections -O2 -g -Wall -Wextra)

set(GBAVANTRO_CART_COMMON ${PROJECT_SOURCE_DIR}/carts/common)

# Compiles SOURCES for the ARM7TDMI into objects below obj_dir; the object list lands in out_var.
function(_gbavantro_arm_compile out_var obj_dir)
  cmake_parse_arguments(A "" "" "SOURCES;INCLUDES;FLAGS" ${ARGN})
  set(objs)
  set(incs)
  foreach(inc ${A_INCLUDES} ${GBAVANTRO_CART_COMMON})
    list(APPEND incs -I${inc})
  endforeach()
  foreach(src ${A_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    get_filename_component(base ${src} NAME)
    set(obj ${obj_dir}/${base}.o)
    # Plain assembly (.s) is not preprocessed, so the compiler writes no dependency file for
    # it; asking Ninja for one would rebuild it on every build.
    get_filename_component(ext ${src} LAST_EXT)
    set(depargs)
    set(depfile)
    set(extra_deps)
    if(ext STREQUAL ".s")
      # .include files beside it stand in for the missing dependency file.
      get_filename_component(dir ${abs} DIRECTORY)
      file(GLOB extra_deps ${dir}/*.inc)
    else()
      set(depargs -MD -MF ${obj}.d)
      set(depfile DEPFILE ${obj}.d)
    endif()
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${obj_dir}
      COMMAND ${GBAVANTRO_ARM_CC} ${GBAVANTRO_ARM_FLAGS} ${A_FLAGS} ${incs}
              ${depargs} -c ${abs} -o ${obj}
      DEPENDS ${abs} ${extra_deps}
      ${depfile}
      COMMENT "arm-none-eabi: ${base}"
      VERBATIM)
    list(APPEND objs ${obj})
  endforeach()
  set(${out_var} ${objs} PARENT_SCOPE)
endfunction()

# gbavantro_add_cartridge(NAME n SOURCES ... [TITLE t] [GAME_CODE c] [MAKER m]
#                         [INCLUDES ...] [FLAGS ...] [LINKER_SCRIPT ld] [NO_CRT0])
# Builds ${GBAVANTRO_CART_DIR}/n.gba: our start-up code and linker script at 0x08000000, a raw
# image, and a header with the entry branch, fixed byte 0x96 and a correct complement. The
# logo area stays zero. Target: cart_n.
function(gbavantro_add_cartridge)
  cmake_parse_arguments(C "NO_CRT0" "NAME;TITLE;GAME_CODE;MAKER;LINKER_SCRIPT" "SOURCES;INCLUDES;FLAGS" ${ARGN})
  if(NOT C_TITLE)
    string(TOUPPER "${C_NAME}" C_TITLE)
  endif()
  if(NOT C_GAME_CODE)
    set(C_GAME_CODE "ZVTE")
  endif()
  if(NOT C_MAKER)
    set(C_MAKER "00")
  endif()
  if(NOT C_LINKER_SCRIPT)
    set(C_LINKER_SCRIPT ${GBAVANTRO_CART_COMMON}/cart.ld)
  endif()
  set(sources ${C_SOURCES})
  if(NOT C_NO_CRT0)
    list(PREPEND sources ${GBAVANTRO_CART_COMMON}/crt0.s)
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/cart_${C_NAME})
  _gbavantro_arm_compile(objs ${work} SOURCES ${sources} INCLUDES ${C_INCLUDES} FLAGS ${C_FLAGS})
  set(elf ${work}/${C_NAME}.elf)
  set(raw ${work}/${C_NAME}.raw)
  set(gba ${GBAVANTRO_CART_DIR}/${C_NAME}.gba)
  add_custom_command(
    OUTPUT ${gba}
    COMMAND ${GBAVANTRO_ARM_CC} ${GBAVANTRO_ARM_FLAGS} -T ${C_LINKER_SCRIPT} -Wl,--gc-sections
            -Wl,-Map=${work}/${C_NAME}.map ${objs} -lgcc -o ${elf}
    COMMAND ${GBAVANTRO_ARM_OBJCOPY} -O binary ${elf} ${raw}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GBAVANTRO_CART_DIR}
    COMMAND gbavantro-cartfix ${raw} ${gba} --title ${C_TITLE} --game-code ${C_GAME_CODE} --maker ${C_MAKER}
    DEPENDS ${objs} ${C_LINKER_SCRIPT} gbavantro-cartfix
    COMMENT "cartridge ${C_NAME}.gba"
    VERBATIM)
  add_custom_target(cart_${C_NAME} ALL DEPENDS ${gba})
  set_property(GLOBAL APPEND PROPERTY GBAVANTRO_CARTRIDGES ${C_NAME})
endfunction()

# gbavantro_add_bios_image(NAME n SOURCES ... [LINKER_SCRIPT ld] [INCLUDES ...] [FLAGS ...])
# Builds ${GBAVANTRO_FIRMWARE_DIR}/n.bin: code linked at address 0 and padded with zero bytes to
# exactly 16 KiB. The linker script refuses an image that does not fit. Target: bios_n.
function(gbavantro_add_bios_image)
  cmake_parse_arguments(B "" "NAME;LINKER_SCRIPT" "SOURCES;INCLUDES;FLAGS" ${ARGN})
  if(NOT B_LINKER_SCRIPT)
    set(B_LINKER_SCRIPT ${GBAVANTRO_CART_COMMON}/bios.ld)
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/bios_${B_NAME})
  _gbavantro_arm_compile(objs ${work} SOURCES ${B_SOURCES} INCLUDES ${B_INCLUDES} FLAGS ${B_FLAGS})
  set(elf ${work}/${B_NAME}.elf)
  set(bin ${GBAVANTRO_FIRMWARE_DIR}/${B_NAME}.bin)
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${GBAVANTRO_ARM_CC} ${GBAVANTRO_ARM_FLAGS} -T ${B_LINKER_SCRIPT} -Wl,--gc-sections
            -Wl,-Map=${work}/${B_NAME}.map ${objs} -lgcc -o ${elf}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GBAVANTRO_FIRMWARE_DIR}
    COMMAND ${GBAVANTRO_ARM_OBJCOPY} -O binary --pad-to=0x4000 --gap-fill=0 ${elf} ${bin}
    DEPENDS ${objs} ${B_LINKER_SCRIPT}
    COMMENT "BIOS image ${B_NAME}.bin"
    VERBATIM)
  add_custom_target(bios_${B_NAME} ALL DEPENDS ${bin})
endfunction()

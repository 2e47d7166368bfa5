# cmake -DNAMED=<bios image> -DOURS=<our BIOS image> -DCONFIGS=<file;...> -DOUT=<config.gen>
#       -P OwnBiosConfig.cmake
#
# Writes the translation configuration a named BIOS image takes: our BIOS's configuration (the
# CONFIGS files, one after the other) when the image is byte for byte our BIOS, so naming the
# BIOS a tree would use anyway translates it as completely; only a comment line otherwise, as
# our seeds would name nothing in another BIOS. Compared when the family is generated, since our
# BIOS is built during the build.
#
# The file is rewritten only when its text changes, so the family is regenerated only then.
cmake_minimum_required(VERSION 3.25)

foreach(required NAMED OURS OUT)
  if("${${required}}" STREQUAL "")
    message(FATAL_ERROR "OwnBiosConfig.cmake needs -D${required}=...")
  endif()
endforeach()

file(SHA256 "${NAMED}" named_digest)
file(SHA256 "${OURS}" our_digest)
if(named_digest STREQUAL our_digest)
  set(text "# ${NAMED} is our BIOS: its configuration follows.\n")
  foreach(config IN LISTS CONFIGS)
    file(READ "${config}" piece)
    string(APPEND text "${piece}")
  endforeach()
else()
  set(text "# ${NAMED} is not our BIOS: nothing of our BIOS's configuration applies.\n")
endif()

if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")

# Use ccache when it is installed; CI and fresh checkouts rebuild much faster with it. Paths below
# the source folder are hashed relative to the compiling folder (CCACHE_BASEDIR, unless the
# environment already sets one), so any tree one level below its checkout compiles from the same
# cache entries: another checkout's build/, or the own-images test's tree below its linked view
# of the checkout.
find_program(GBAVANTRO_CCACHE ccache)
if(GBAVANTRO_CCACHE)
  set(_launcher ${GBAVANTRO_CCACHE})
  if(NOT DEFINED ENV{CCACHE_BASEDIR})
    set(_launcher ${CMAKE_BINARY_DIR}/ccache-launcher)
    file(WRITE ${_launcher} "#!/bin/sh\nCCACHE_BASEDIR='${PROJECT_SOURCE_DIR}' exec '${GBAVANTRO_CCACHE}' \"$@\"\n")
    file(CHMOD ${_launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                        WORLD_EXECUTE)
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
  unset(_launcher)
endif()

# Use ccache when it is installed; CI and fresh checkouts rebuild much faster with it.
find_program(GBAVANTRO_CCACHE ccache)
if(GBAVANTRO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${GBAVANTRO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${GBAVANTRO_CCACHE})
endif()

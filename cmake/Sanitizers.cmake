# GBAVANTRO_SANITIZE takes a comma list for -fsanitize (the asan and tsan presets set it).
set(GBAVANTRO_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(GBAVANTRO_SANITIZE)
  add_compile_options(-fsanitize=${GBAVANTRO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${GBAVANTRO_SANITIZE})
endif()

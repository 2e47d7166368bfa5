# The game's audio: the resampling bridge (plain C, no SDL) and the SDL output that the game
# window opens, feeds and closes.
find_package(SDL2 REQUIRED)

add_library(gbavantro_audio_bridge STATIC ${CMAKE_CURRENT_LIST_DIR}/audio_bridge.c)
gbavantro_target_defaults(gbavantro_audio_bridge)
target_link_libraries(gbavantro_audio_bridge PRIVATE m)

add_library(gbavantro_audio_output STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audio_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_output_push.cpp)
gbavantro_target_defaults(gbavantro_audio_output)
target_link_libraries(gbavantro_audio_output
  PUBLIC gbavantro_audio_bridge SDL2::SDL2
  PRIVATE gbavantro_platform)

target_link_libraries(gbavantro_host PUBLIC gbavantro_audio_output)

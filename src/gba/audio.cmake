# The sound unit: PSG channels, direct-sound FIFOs, mixing, state, and the shadow mixer.
target_sources(gbavantro_gba PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gba_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_audio_square.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_audio_wave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_audio_noise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_audio_fifo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_audio_mix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_audio_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_audio_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_audio_shadow_link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mp2k_shadow.cpp)

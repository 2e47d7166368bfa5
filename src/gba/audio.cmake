# The sound unit (PSG channels, direct-sound FIFOs, mixing, state), the sound driver's detection,
# live dump and shadow mixer with its verifier, and the mod audio engine.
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
  ${CMAKE_CURRENT_LIST_DIR}/gba_m4a.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_m4a_dump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mp2k_shadow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mp2k_shadow_hook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mp2k_shadow_voice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_shadow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mod_audio.cpp)

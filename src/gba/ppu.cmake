# Picture processor: timing and state, the scanline compositor with its background, sprite,
# window and colour-effect passes, the foreign presentation hooks and the extended view.
target_sources(gbavantro_gba PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_affine_bg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_compositor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_foreign.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_sprite_attrs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_sprites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_text_bg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_wide.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_windows.cpp)

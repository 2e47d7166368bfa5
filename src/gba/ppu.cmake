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
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_sprite_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_sprites.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_text_bg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_text_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_wide.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_wide_hooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_wide_margins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_wide_text_bg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_ppu_windows.cpp)

# The widescreen sidecar and provenance probe run guest code and read the published bus, so they
# sit above the machine-coupled runtime in a library of their own.
add_library(gbavantro_widescreen STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ws_guest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ws_provenance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ws_provenance_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ws_sidecar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ws_sidecar_report.cpp)
gbavantro_target_defaults(gbavantro_widescreen)
target_link_libraries(gbavantro_widescreen PUBLIC gbavantro_runtime gbavantro_gba PRIVATE gbavantro_platform)

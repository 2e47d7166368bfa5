# gbavantro_debug: save states (the "GBAS" container), the mod-state registry with its MODS
# section, and mod-state slot files.
set(_dbg ${CMAKE_CURRENT_LIST_DIR})
add_library(gbavantro_debug STATIC
  ${_dbg}/mod_state_catalog.cpp
  ${_dbg}/mod_state_registry.cpp
  ${_dbg}/mod_state_slot.cpp
  ${_dbg}/mod_state_slot_format.cpp
  ${_dbg}/snapshot_catalog.cpp
  ${_dbg}/snapshot_file.cpp
  ${_dbg}/snapshot_load.cpp
  ${_dbg}/snapshot_save.cpp)
gbavantro_target_defaults(gbavantro_debug)
target_link_libraries(gbavantro_debug PUBLIC gbavantro_snapshot_io gbavantro_digest gbavantro_gba gbavantro_runtime_core
                                      PRIVATE gbavantro_platform)
unset(_dbg)

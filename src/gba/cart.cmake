# Cartridge side of the hardware model: BIOS image, ROM header and save chips.
target_sources(gbavantro_gba PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gba_bios.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_rom_header.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_save.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_save_snapshot.cpp)

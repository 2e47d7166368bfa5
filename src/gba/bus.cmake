# Memory bus, large-ROM mapper, I/O register file with DMA, timers, interrupts, keypad and the
# serial port.
target_sources(gbavantro_gba PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gba_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_bus_cart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_bus_snapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_dma.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_guest_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_io_diagnostics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_io_snapshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_matrix_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_mmio_capture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_serial_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_timers.cpp)
# The bus implements the reference interpreter's memory interface.
target_link_libraries(gbavantro_gba PUBLIC gbavantro_translator)

# gbavantro_runtime: the runtime's half that drives the hardware model: the cycle clock with its
# event-stepped device catch-up, the bus functions translated code loads and stores through,
# interrupt and software-interrupt entry with their logs, yield points and frame hooks, idle-loop
# elision and the high-level BIOS calls.
set(_rt ${CMAKE_CURRENT_LIST_DIR})
add_library(gbavantro_runtime STATIC
  ${_rt}/bios_hle.cpp
  ${_rt}/bios_hle_affine.cpp
  ${_rt}/bios_hle_math.cpp
  ${_rt}/bios_hle_unpack.cpp
  ${_rt}/bios_hle_lz77.cpp
  ${_rt}/exception_logs.cpp
  ${_rt}/idle_elision.cpp
  ${_rt}/machine_assembly.cpp
  ${_rt}/runtime_bus_bridge.cpp
  ${_rt}/runtime_clock.cpp
  ${_rt}/runtime_interrupts.cpp
  ${_rt}/runtime_read_pages.cpp
  ${_rt}/runtime_yield.cpp)
gbavantro_target_defaults(gbavantro_runtime)
target_link_libraries(gbavantro_runtime PUBLIC gbavantro_runtime_core gbavantro_gba gbavantro_translator
                                        PRIVATE gbavantro_platform)
unset(_rt)

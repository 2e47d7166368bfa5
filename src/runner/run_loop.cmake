# The game runner's second half: process entry, start-up and machine construction, the run loop
# with its guest slices, shutdown and frame dumps; and the executable. A library of its own, so
# the configuration half stays usable without the machine-coupled runtime: whatever links this
# one also links one translated family (or gbavantro_empty_family).
find_package(Threads REQUIRED)
add_library(gbavantro_game_runner STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_hook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dev_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exit_reports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_dump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/guest_slice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/guest_stack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_pump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/observe_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/observe_slot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_entry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resize_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_end.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_game.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shutdown.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_states.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solar_light.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcp_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/view_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_run.cpp)
gbavantro_target_defaults(gbavantro_game_runner)
target_link_libraries(gbavantro_game_runner
  PUBLIC gbavantro_runner gbavantro_host_window gbavantro_widescreen gbavantro_overlay gbavantro_runtime gbavantro_debug gbavantro_debug_server gbavantro_gba
  PRIVATE gbavantro_platform gbavantro_touch gbavantro_touch_commands Threads::Threads)

# The game. Its translated family is the build's default one (the demo cartridge and our BIOS
# unless the configuration names other images); it also supplies expected_digests().
add_executable(VelocariaVantro ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
gbavantro_target_defaults(VelocariaVantro)
# The family comes first: its whole archive calls into the machine-coupled runtime.
target_link_libraries(VelocariaVantro PRIVATE gbavantro_family_default gbavantro_launcher_boot gbavantro_game_runner)

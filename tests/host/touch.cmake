# Touch: the gesture recogniser and the touch hub on tables of pointer samples, the hub from two
# threads (the pair the tsan preset checks).
gbavantro_add_gtest(NAME gesture_recognizer_test LABEL touch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gesture_recognizer_test.cpp
  LIBS gbavantro_touch)

gbavantro_add_gtest(NAME touch_hub_test LABEL touch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/touch_hub_test.cpp ${CMAKE_CURRENT_LIST_DIR}/touch_hub_script_test.cpp
  LIBS gbavantro_touch)

gbavantro_add_gtest(NAME touch_hub_thread_test LABEL touch threads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/touch_hub_thread_test.cpp
  LIBS gbavantro_touch)

# The overlay on SDL's software renderer over a memory surface: no window, no display.
gbavantro_add_gtest(NAME sdl_overlay_test LABEL touch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdl_overlay_test.cpp
  LIBS gbavantro_touch_pad)

gbavantro_add_gtest(NAME touch_pad_test LABEL touch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/touch_pad_test.cpp ${CMAKE_CURRENT_LIST_DIR}/touch_config_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/touch_fingers_test.cpp
  LIBS gbavantro_touch_pad)

# The test host: the game runner with the tests' own launch description (here its touch
# provider, claims and pad default), built where the end-to-end tests expect it.
find_package(SDL2 REQUIRED)
add_executable(gbavantro_test_host
  ${CMAKE_CURRENT_LIST_DIR}/test_host/test_host_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_host/test_host_touch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_host/test_host_services.cpp)
gbavantro_target_defaults(gbavantro_test_host)
target_link_libraries(gbavantro_test_host PRIVATE gbavantro_family_default gbavantro_game_runner gbavantro_touch SDL2::SDL2)
set_target_properties(gbavantro_test_host PROPERTIES
  OUTPUT_NAME gbavantro-test-host
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/host)

gbavantro_add_gtest(NAME test_host_e2e_test SERIAL LABEL touch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_host_e2e_test.cpp
          ${PROJECT_SOURCE_DIR}/tests/runner/e2e/support/run_program.cpp
  DEPENDS gbavantro_test_host cart_demo bios_vantro_bios)

# Under a private X server with mouse touch emulation: the pad over the picture, the test host's
# provider, the toggle and config.ini. Fingers come from XTEST clicks through SDL's mouse touch
# device; the density is pinned at 96 dpi.
gbavantro_add_gtest(NAME window_touch_e2e_test SERIAL LABEL touch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_touch_e2e_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/support/x_session.cpp
          ${PROJECT_SOURCE_DIR}/tests/runner/e2e/support/run_program.cpp
  LIBS gbavantro_touch_pad X11::X11
  DEPENDS VelocariaVantro gbavantro_test_host cart_keylog bios_vantro_bios)

# The request reader of the touch debug commands, on tables and under mutation (the fuzz test
# is the one the asan preset runs).
gbavantro_add_gtest(NAME json_reader_test LABEL observe
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/json_reader_test.cpp ${CMAKE_CURRENT_LIST_DIR}/json_reader_fuzz_test.cpp
  LIBS gbavantro_json_reader)

# The hub's reports byte for byte, and the touch commands against the process-wide hub (one
# process per case).
gbavantro_add_gtest(NAME touch_reports_test LABEL observe
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/touch_hub_reports_test.cpp ${CMAKE_CURRENT_LIST_DIR}/touch_tcp_command_test.cpp
  LIBS gbavantro_touch gbavantro_touch_commands)

# Touch: the gesture recogniser and the process-wide touch hub (no SDL), and the drawing side
# the window uses in its overlay stage: the overlay interface over SDL's renderer and the
# on-screen touch pad with its [Touch] configuration.
find_package(SDL2 REQUIRED)

add_library(gbavantro_touch STATIC
  ${CMAKE_CURRENT_LIST_DIR}/touch_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gesture_recognizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_hub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_hub_reports.cpp)
gbavantro_target_defaults(gbavantro_touch)
find_package(Threads REQUIRED)
target_link_libraries(gbavantro_touch PUBLIC Threads::Threads)

add_library(gbavantro_touch_pad STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sdl_overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_pad.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_fingers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/touch_policy.cpp)
gbavantro_target_defaults(gbavantro_touch_pad)
target_link_libraries(gbavantro_touch_pad PUBLIC gbavantro_touch SDL2::SDL2 PRIVATE gbavantro_platform)

# The window's touch side, part of the window itself: its set-up, presentation hand-over,
# overlay stage and the pump's fingers.
target_sources(gbavantro_host_window PRIVATE ${CMAKE_CURRENT_LIST_DIR}/host_window_touch.cpp)
target_link_libraries(gbavantro_host_window PUBLIC gbavantro_touch_pad)

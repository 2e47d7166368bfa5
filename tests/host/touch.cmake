# Touch: the gesture recogniser and the touch hub on tables of pointer samples, the hub from two
# threads (the pair the tsan preset checks).
gbavantro_add_gtest(NAME gesture_recognizer_test LABEL touch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gesture_recognizer_test.cpp
  LIBS gbavantro_touch)

gbavantro_add_gtest(NAME touch_hub_test LABEL touch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/touch_hub_test.cpp ${CMAKE_CURRENT_LIST_DIR}/touch_hub_script_test.cpp
  LIBS gbavantro_touch)

gbavantro_add_gtest(NAME touch_hub_thread_test LABEL touch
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

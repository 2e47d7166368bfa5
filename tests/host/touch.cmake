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

# Devices behind the cartridge GPIO port: the port itself, real-time clock, gyro, light sensor.
target_sources(gbavantro_gba PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/gba_gpio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_gyro.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_rtc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_rtc_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gba_solar.cpp)

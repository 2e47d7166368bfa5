# Diagnostics and lock-step execution beside the machine-coupled runtime: the hang watchdog and
# its dump, the PC sampler, the scanline phase profile, execution sessions and the slice check.
set(_rt ${CMAKE_CURRENT_LIST_DIR})
set(_periphery_sources
  ${_rt}/execution_session.cpp
  ${_rt}/hang_dump.cpp
  ${_rt}/hang_watchdog.cpp
  ${_rt}/multiplayer_slice.cpp
  ${_rt}/pc_sampler.cpp
  ${_rt}/phase_profile.cpp)
if(TARGET gbavantro_runtime)
  target_sources(gbavantro_runtime PRIVATE ${_periphery_sources})
  find_package(Threads REQUIRED)
  target_link_libraries(gbavantro_runtime PRIVATE Threads::Threads)
else()
  add_library(gbavantro_runtime_periphery STATIC ${_periphery_sources})
  gbavantro_target_defaults(gbavantro_runtime_periphery)
  find_package(Threads REQUIRED)
  target_link_libraries(gbavantro_runtime_periphery PUBLIC gbavantro_runtime_core gbavantro_gba gbavantro_translator
                                                    PRIVATE gbavantro_platform Threads::Threads)
endif()
unset(_periphery_sources)
unset(_rt)

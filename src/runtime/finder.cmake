# The function finder: seeds, linear sweeps, value tracking and jump tables, code-copy and
# pointer-table seeds. Part of the translator kit (gbavantro_translator).
if(TARGET gbavantro_translator)
  target_sources(gbavantro_translator PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/function_finder_discover.cpp
    ${CMAKE_CURRENT_LIST_DIR}/function_finder_facts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/function_finder_jump_tables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/function_finder_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/function_finder_recognition.cpp
    ${CMAKE_CURRENT_LIST_DIR}/function_finder_run.cpp
    ${CMAKE_CURRENT_LIST_DIR}/function_finder_seeds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/function_finder_values.cpp)
  # The function emitter: one discovered function to the body text of its host function.
  target_sources(gbavantro_translator PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/emit_function.cpp
    ${CMAKE_CURRENT_LIST_DIR}/emit_function_scan.cpp)
  # The finder's environment switches are read through the platform helpers.
  target_link_libraries(gbavantro_translator PRIVATE gbavantro_platform)
endif()

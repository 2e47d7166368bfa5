include(GoogleTest)
find_package(GTest REQUIRED)

# gbavantro_add_gtest(NAME exe LABEL label SOURCES ... [LIBS ...] [ENV VAR=value ...]
#                     [DEPENDS target ...] [SERIAL])
# SERIAL: the cases run alone (ctest RUN_SERIAL), for tests that hold a real window, a real
# clock or a real audio device to wall-clock timing that a loaded machine would stretch.
# One process per test case: much of the runtime is process-wide state (the CPU record,
# hooks, cached environment switches), so cases must not see each other's leftovers.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests/scratch)

function(gbavantro_add_gtest)
  cmake_parse_arguments(T "SERIAL" "NAME;LABEL" "SOURCES;LIBS;ENV;DEPENDS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  gbavantro_target_defaults(${T_NAME})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gbavantro_test_support GTest::gtest_main GTest::gmock)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    GBAVANTRO_CART_DIR="${GBAVANTRO_CART_DIR}"
    GBAVANTRO_FIRMWARE_DIR="${GBAVANTRO_FIRMWARE_DIR}"
    GBAVANTRO_BUILD_DIR="${CMAKE_BINARY_DIR}"
    GBAVANTRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(props LABELS ${T_LABEL})
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(T_ENV)
    # ENVIRONMENT does not survive gtest_discover_tests as a list, so the variables reach every
    # discovered case through env(1) as the test launcher instead.
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${T_ENV}")
  endif()
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_NAME}."
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/scratch
    PROPERTIES ${props})
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(gbavantro_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${entry} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()

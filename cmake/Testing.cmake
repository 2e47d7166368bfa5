include(GoogleTest)
find_package(GTest REQUIRED)

# gbavantro_add_gtest(NAME exe LABEL label... SOURCES ... [LIBS ...] [ENV VAR=value ...]
#                     [DEPENDS target ...] [SERIAL] [LEAK_CHECK_RETRY])
# LABEL takes several labels: the first names the test's area; "fuzz" (reads outside input,
# vector code an unoptimised build calls differently, or the game and launcher windows) and
# "threads" (threaded paths) choose the tests the sanitizer builds run. Each label also gets a build target, tests_<label>, that
# builds only the executables carrying it and what they need.
# SERIAL: the cases run alone (ctest RUN_SERIAL), for tests that hold a real window, a real
# clock or a real audio device to wall-clock timing that a loaded machine would stretch.
# LEAK_CHECK_RETRY: the cases start the game or the launcher; in a LeakSanitizer build each runs
# through tests/support/leak_check_retry.sh, so a leak check that could not run at all is made
# again (and a leak it finds still fails the case).
# One process per test case: much of the runtime is process-wide state (the CPU record,
# hooks, cached environment switches), so cases must not see each other's leftovers.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests/scratch)

# Prefix for a test command that needs an outside tool: ${GBAVANTRO_NEED_TOOL} tcc tcc tcc -c ...
# Without the tool the test exits 77, which GBAVANTRO_SKIP_CODE makes a skip for ctest (a failure
# when CI=true); give such tests the property SKIP_RETURN_CODE ${GBAVANTRO_SKIP_CODE}.
set(GBAVANTRO_NEED_TOOL ${PROJECT_SOURCE_DIR}/tests/support/need_tool.sh)
set(GBAVANTRO_SKIP_CODE 77)
# Prefix for a test command that needs a display: ${GBAVANTRO_WITH_XVFB} -s "-screen 0 WxHx24" CMD...
# runs CMD inside a fresh Xvfb of its own (tests/support/with_xvfb.sh: the server picks its own
# display number, so parallel runs never share one).
set(GBAVANTRO_WITH_XVFB ${GBAVANTRO_NEED_TOOL} Xvfb xvfb ${PROJECT_SOURCE_DIR}/tests/support/with_xvfb.sh)

function(gbavantro_add_gtest)
  cmake_parse_arguments(T "SERIAL;LEAK_CHECK_RETRY" "NAME" "LABEL;SOURCES;LIBS;ENV;DEPENDS" ${ARGN})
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
    GBAVANTRO_DEMO_GAME_DIR="${GBAVANTRO_DEMO_GAME_DIR}"
    GBAVANTRO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gbavantro_label_targets(${T_NAME} ${T_LABEL})
  set_property(TARGET ${T_NAME} PROPERTY GBAVANTRO_TEST_LABELS "${T_LABEL}")
  list(GET T_LABEL 0 first_label)
  set(props LABELS ${first_label})
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  set(launcher)
  if(T_LEAK_CHECK_RETRY AND GBAVANTRO_SANITIZE MATCHES "address")
    list(APPEND launcher ${PROJECT_SOURCE_DIR}/tests/support/leak_check_retry.sh -n ${T_NAME})
  endif()
  if(T_ENV)
    # ENVIRONMENT does not survive gtest_discover_tests as a list, so the variables reach every
    # discovered case through env(1) as the test launcher instead.
    list(APPEND launcher /usr/bin/env ${T_ENV})
  endif()
  if(launcher)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${T_NAME}."
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests/scratch
    PROPERTIES ${props})
  # Further labels: the discovery script splits its property list on every ';', so a list of
  # labels cannot pass through it. ctest reads this file after the discovered cases, whose names
  # the discovery leaves in <exe>_TESTS.
  list(LENGTH T_LABEL label_count)
  if(label_count GREATER 1)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake)
    file(WRITE ${labels_file}
      "if(DEFINED ${T_NAME}_TESTS)\n"
      "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABEL}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# gbavantro_label_cases(<exe> <label> <Suite.Case>...): one more label for some cases of a test
# executable made by gbavantro_add_gtest, when a feature's cases live in the executable of their
# area. A case name may end in '*' for a whole parameterised family. The file is read after the
# discovered cases and sets their labels anew: the executable's own and this one.
function(gbavantro_label_cases exe label)
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_${label}_cases.cmake)
  get_target_property(labels ${exe} GBAVANTRO_TEST_LABELS)
  list(APPEND labels ${label})
  set(text "foreach(name IN LISTS ${exe}_TESTS)\n")
  foreach(case ${ARGN})
    # The file quotes the pattern, so a literal dot is written as two backslashes and a dot; a
    # parameterised case's name goes on with its parameter after two spaces.
    string(REPLACE "." "\\\\." pattern "${exe}.${case}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    string(APPEND text "  if(name MATCHES \"^${pattern}( |$)\")\n"
                       "    set_tests_properties(\"\${name}\" PROPERTIES LABELS \"${labels}\")\n"
                       "  endif()\n")
  endforeach()
  string(APPEND text "endforeach()\n")
  file(WRITE ${labels_file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  gbavantro_label_targets(${exe} ${label})
endfunction()

# gbavantro_label_targets(target label...): records target under each label (the target's own
# add_dependencies bring what it spawns or reads along); gbavantro_label_build_targets(), called
# once every test is declared, turns the records into tests_<label> targets.
function(gbavantro_label_targets target)
  foreach(label ${ARGN})
    set_property(GLOBAL APPEND PROPERTY GBAVANTRO_LABEL_TARGETS_${label} ${target})
    set_property(GLOBAL APPEND PROPERTY GBAVANTRO_LABELS ${label})
  endforeach()
endfunction()

function(gbavantro_label_build_targets)
  get_property(labels GLOBAL PROPERTY GBAVANTRO_LABELS)
  list(REMOVE_DUPLICATES labels)
  foreach(label ${labels})
    get_property(targets GLOBAL PROPERTY GBAVANTRO_LABEL_TARGETS_${label})
    list(REMOVE_DUPLICATES targets)
    add_custom_target(tests_${label})
    add_dependencies(tests_${label} ${targets})
  endforeach()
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

# Test and benchmark registration. Every test runs through CTest.

find_package(GTest REQUIRED)
include(GoogleTest)

# Environment every test sees: where the build keeps its programs and modules.
set(ZENNO_TEST_ENV
  "ZENNO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "ZENNO_BUILD_DIR=${CMAKE_BINARY_DIR}"
  "PYTHONPATH=${ZENNO_PYTHON_DIR}"
  "PYTHONDONTWRITEBYTECODE=1")

# zenno_add_gtest(<name> SOURCES <src>... [LIBS <lib>...] [LABELS <label>]
#                 [ENV <VAR=value>...] [TIMEOUT <seconds>])
# A GoogleTest executable in build/tests/bin whose cases CTest discovers.
function(zenno_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZENNO_TEST_BIN_DIR})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # gtest_discover_tests splits list-valued PROPERTIES (an ENVIRONMENT of several
  # variables arrives as one), so the environment travels through the launcher
  # that runs both the discovery and every case.
  set_target_properties(${name} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${ZENNO_TEST_ENV};${ARG_ENV}")
  set(_label gtest)
  if(ARG_LABELS)
    list(GET ARG_LABELS 0 _label)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${_label})
endfunction()

# zenno_add_pytest(<name> PATHS <dir-or-file>... [LABELS ...] [ENV ...] [DEPENDS <target>...]
#                  [TIMEOUT <seconds>])
# Runs pytest with Debian's interpreter, which is the one the modules are built for.
function(zenno_add_pytest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "PATHS;LABELS;ENV;DEPENDS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name}
    COMMAND ${ZENNO_SYSTEM_PYTHON} -m pytest -q -p no:cacheprovider ${ARG_PATHS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${ZENNO_TEST_ENV};${ARG_ENV}" TIMEOUT ${ARG_TIMEOUT} LABELS "pytest;${ARG_LABELS}")
endfunction()

# zenno_add_script_test(<name> COMMAND <cmd>... [LABELS ...] [ENV ...] [TIMEOUT <seconds>])
# Any other command run as a test (shell scripts, stress programs with arguments).
function(zenno_add_script_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;LABELS;ENV" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${ZENNO_TEST_ENV};${ARG_ENV}" TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()

# zenno_add_benchmark(<name> SOURCES <src>... [LIBS <lib>...])
# A Google Benchmark program in build/bench. Benchmarks are run by scripts/bench,
# never as tests.
find_package(benchmark QUIET)
function(zenno_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZENNO_BENCH_DIR})
endfunction()

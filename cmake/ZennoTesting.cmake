# Test and benchmark registration. Every test runs through CTest.

find_package(GTest REQUIRED)
include(GoogleTest)

# Environment every test sees: where the build keeps its programs and modules,
# the private mail server, session and display (localenv) and the tests' shared
# helpers (tests/support).
set(ZENNO_TEST_ENV
  "ZENNO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "ZENNO_BUILD_DIR=${CMAKE_BINARY_DIR}"
  "PYTHONPATH=${ZENNO_PYTHON_DIR}:${CMAKE_SOURCE_DIR}/localenv:${CMAKE_SOURCE_DIR}/tests/support"
  "PYTHONDONTWRITEBYTECODE=1"
  # The helper the tests' shells load into their web processes.
  "ZENNO_WEB_EXTENSIONS=${ZENNO_LIBEXEC_DIR}/web-extensions")

# What every test has, so that nothing it starts outlives a run: at a timeout
# CTest sends SIGTERM first (the pytest suites then tear their fixtures down,
# the scripts stop their servers) and SIGKILL only after the grace period; and
# every test needs the fixture "zenno_run", whose cleanup test
# (leftover_check, tests/CMakeLists.txt) runs after all of them and fails when
# the run (ZENNO_RUN_ID, set by scripts/test) left a server running or a
# private directory in place (localenv/leftovers.py).
set(ZENNO_RUN_TEST_PROPERTIES
  FIXTURES_REQUIRED zenno_run TIMEOUT_SIGNAL_NAME SIGTERM TIMEOUT_SIGNAL_GRACE_PERIOD 20)

# Sanitizer builds: the options and suppressions every test runs with live in
# cmake/sanitizers/. Reports end the test with a failure; what the suppressions
# leave out is the system libraries' own behaviour, never this project's code.
set(ZENNO_SANITIZER_DIR ${CMAKE_SOURCE_DIR}/cmake/sanitizers)
set(ZENNO_PYTEST_ENV)
if(ZENNO_SANITIZE)
  # Tests that run pages in the shell skip themselves (zenno_shell.runs_pages).
  list(APPEND ZENNO_TEST_ENV "ZENNO_SANITIZE=${ZENNO_SANITIZE}")
endif()
if(ZENNO_SANITIZE STREQUAL "address")
  list(APPEND ZENNO_TEST_ENV
    "LSAN_OPTIONS=suppressions=${ZENNO_SANITIZER_DIR}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set(_zenno_runtime libasan.so)
elseif(ZENNO_SANITIZE STREQUAL "thread")
  list(APPEND ZENNO_TEST_ENV
    "TSAN_OPTIONS=suppressions=${ZENNO_SANITIZER_DIR}/tsan.supp:second_deadlock_stack=1")
  set(_zenno_runtime libtsan.so)
endif()
if(ZENNO_SANITIZE)
  # Debian's interpreter is not instrumented: an instrumented extension module
  # loads only when the sanitizer's runtime is already in the process. The
  # interpreter keeps memory until exit by design, so its leaks are not ours.
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=${_zenno_runtime}
                  OUTPUT_VARIABLE _zenno_runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(ZENNO_SANITIZE STREQUAL "address")
    # ASan finds the C++ runtime's __cxa_throw when it starts, so libstdc++
    # must be in the process by then; the interpreter itself is C, and a C++
    # module it loads later (greenlet, under gevent) would throw through a null
    # pointer.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6
                    OUTPUT_VARIABLE _zenno_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(APPEND _zenno_runtime_path ":${_zenno_libstdcxx}")
    list(APPEND ZENNO_PYTEST_ENV "ASAN_OPTIONS=detect_leaks=0")
  endif()
  list(APPEND ZENNO_PYTEST_ENV "LD_PRELOAD=${_zenno_runtime_path}")
endif()

# zenno_set_labels(<target> <label>...): every label for the cases that
# gtest_discover_tests found for <target>. Its PROPERTIES would split a list of
# labels into separate arguments, so the labels are set by a script CTest runs
# after the discovered cases are defined.
function(zenno_set_labels target)
  set(_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${_file}
    "if(DEFINED ${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARGN}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
endfunction()

# zenno_add_gtest(<name> SOURCES <src>... [LIBS <lib>...] [LABELS <label>...]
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
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${_label} ${ZENNO_RUN_TEST_PROPERTIES})
  list(LENGTH ARG_LABELS _count)
  if(_count GREATER 1)
    zenno_set_labels(${name} ${ARG_LABELS})
  endif()
endfunction()

# zenno_add_pytest(<name> PATHS <dir-or-file>... [LABELS ...] [ENV ...] [DEPENDS <target>...]
#                  [TIMEOUT <seconds>])
# Runs pytest with Debian's interpreter, which is the one the modules are built for.
function(zenno_add_pytest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "PATHS;LABELS;ENV;DEPENDS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # zenno_cleanup (tests/support): SIGTERM tears the fixtures down, and a
  # suite that leaves a server of its own running fails.
  set(_plugins -p no:cacheprovider -p zenno_cleanup)
  if(ZENNO_SANITIZE)
    # Keeps the preloaded runtime (ZENNO_PYTEST_ENV) out of the programs the
    # tests start (tests/support/zenno_sanitizer.py).
    list(APPEND _plugins -p zenno_sanitizer)
  endif()
  add_test(NAME ${name}
    COMMAND ${ZENNO_SYSTEM_PYTHON} -m pytest -q ${_plugins} ${ARG_PATHS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${ZENNO_TEST_ENV};${ZENNO_PYTEST_ENV};${ARG_ENV}" TIMEOUT ${ARG_TIMEOUT}
    LABELS "pytest;${ARG_LABELS}" ${ZENNO_RUN_TEST_PROPERTIES})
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
    ENVIRONMENT "${ZENNO_TEST_ENV};${ARG_ENV}" TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}"
    ${ZENNO_RUN_TEST_PROPERTIES})
endfunction()

# zenno_add_benchmark(<name> SOURCES <src>... [LIBS <lib>...])
# A Google Benchmark program in build/bench. Benchmarks are run by scripts/bench,
# never as tests.
find_package(benchmark QUIET)

# bench_report.h: how every benchmark, Google Benchmark or plain program, hands
# its figures to scripts/bench.
add_library(zenno_bench_report INTERFACE)
target_include_directories(zenno_bench_report INTERFACE ${CMAKE_SOURCE_DIR}/bench/common)

function(zenno_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zenno_bench_report benchmark::benchmark
                        Threads::Threads)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZENNO_BENCH_DIR})
endfunction()

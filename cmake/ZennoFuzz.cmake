# libFuzzer targets. They are compiled with clang-14 (libFuzzer, ASan, UBSan) by a
# custom command, whatever compiler builds the rest, and each gets a short smoke
# run in CTest.

find_program(ZENNO_CLANG NAMES clang-14 clang)
option(ZENNO_FUZZ "Build the libFuzzer targets" ON)

# Every target: name, program, seed corpus and environment (VAR=value, one a
# field), one tab-separated line each, for scripts/fuzz. Written afresh by each
# configure.
set(ZENNO_FUZZ_MANIFEST ${CMAKE_BINARY_DIR}/fuzz/targets.tsv)
file(WRITE ${ZENNO_FUZZ_MANIFEST} "")

# zenno_add_fuzzer(<name> SOURCES <src>... [INCLUDES <dir>...] [DEFINES <d>...]
#                  [PYTHON] [LINK <flag>...] [CORPUS <dir>] [RUNS <n>] [ENV <VAR=v>...])
# PYTHON embeds Debian's interpreter in the fuzz binary (for module parsers that
# need Python objects).
function(zenno_add_fuzzer name)
  if(NOT ZENNO_FUZZ OR NOT ZENNO_CLANG)
    return()
  endif()
  cmake_parse_arguments(ARG "PYTHON" "CORPUS;RUNS" "SOURCES;INCLUDES;DEFINES;LINK;ENV" ${ARGN})
  set(_out ${CMAKE_BINARY_DIR}/fuzz/${name})
  set(_flags -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
             -fno-omit-frame-pointer -Wall -Wextra)
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND _flags -I${dir})
  endforeach()
  foreach(def IN LISTS ARG_DEFINES)
    list(APPEND _flags -D${def})
  endforeach()
  set(_link ${ARG_LINK})
  if(ARG_PYTHON)
    foreach(dir IN LISTS Python3_INCLUDE_DIRS)
      list(APPEND _flags -I${dir})
    endforeach()
    list(APPEND _link ${Python3_LIBRARIES})
  endif()
  set(_srcs)
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(_abs ${src} ABSOLUTE)
    list(APPEND _srcs ${_abs})
  endforeach()
  # One compiler run for the whole target: C++ (in the project's standard) when
  # any source is C++, else C11.
  set(_clang ${ZENNO_CLANG})
  set(_std -std=c11)
  foreach(src IN LISTS _srcs)
    if(src MATCHES "\\.(cc|cpp)$")
      string(REPLACE "clang" "clang++" _clang ${ZENNO_CLANG})
      set(_std -std=c++17)
    endif()
  endforeach()
  list(APPEND _flags ${_std})
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
    COMMAND ${_clang} ${_flags} ${_srcs} -o ${_out} ${_link} -lpthread
    DEPENDS ${_srcs}
    COMMENT "Building fuzz target ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${_out})

  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  set(_corpus)
  if(ARG_CORPUS)
    get_filename_component(_corpus ${ARG_CORPUS} ABSOLUTE)
  endif()
  # libFuzzer writes new inputs into its first corpus folder: keep that one in the
  # build tree so the seed corpus in the sources stays untouched.
  set(_work ${CMAKE_BINARY_DIR}/fuzz/corpus-${name})
  file(MAKE_DIRECTORY ${_work})
  string(REPLACE ";" "\t" _env "${ZENNO_TEST_ENV};${ARG_ENV}")
  file(APPEND ${ZENNO_FUZZ_MANIFEST} "${name}\t${_out}\t${_corpus}\t${_env}\n")
  add_test(NAME fuzz_smoke.${name}
    COMMAND ${_out} -runs=${ARG_RUNS} -seed=1 -max_len=4096 ${_work} ${_corpus})
  set_tests_properties(fuzz_smoke.${name} PROPERTIES
    ENVIRONMENT "${ZENNO_TEST_ENV};${ARG_ENV}" TIMEOUT 300 LABELS "fuzz"
    ${ZENNO_RUN_TEST_PROPERTIES})
endfunction()

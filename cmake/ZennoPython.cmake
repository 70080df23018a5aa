# The embedded interpreter and the extension modules target Debian's CPython 3.11
# (/usr/bin/python3), the build that Debian's python3-* packages are made for.

set(ZENNO_SYSTEM_PYTHON /usr/bin/python3 CACHE FILEPATH "Debian's CPython 3.11")
set(Python3_EXECUTABLE ${ZENNO_SYSTEM_PYTHON})
set(Python3_FIND_STRATEGY LOCATION)
find_package(Python3 3.11 EXACT REQUIRED COMPONENTS Interpreter Development.Module Development.Embed)

# zenno_add_python_module(<name> SOURCES <src>... [LIBS <lib>...])
# A CPython extension module, built as C11 with the interpreter's suffix into
# build/python. It is installed once, inside the included Core (core/), which is
# the only place the embedded interpreter imports it from.
function(zenno_add_python_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  Python3_add_library(${name} MODULE WITH_SOABI ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${ZENNO_PYTHON_DIR}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
  set_property(GLOBAL APPEND PROPERTY ZENNO_PYTHON_MODULES ${name})
endfunction()

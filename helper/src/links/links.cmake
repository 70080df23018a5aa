# Build settings of the external-link rule, and the scheme library that the
# helper's application object registers. Included by helper/CMakeLists.txt
# after zenno_helper_lib is defined.
set(ZENNO_INTERNAL_LINK_MARKER
    "5f0c3a9e1d7b42c68e4a2f9d0b6c1e37=a81d4e6f29c07b35d1e8f64a9b2c0d57" CACHE STRING
    "Query fragment that keeps a web link inside the client (the pages mark links with it)")
set(ZENNO_MAP_HOST "maps.google.com" CACHE STRING
    "Host of the map service whose images stay inside the client")
if(NOT ZENNO_INTERNAL_LINK_MARKER MATCHES "^[0-9a-f]+=[0-9a-f]+$")
  message(FATAL_ERROR
    "ZENNO_INTERNAL_LINK_MARKER must be two lower-case hexadecimal strings joined by '='")
endif()
string(LENGTH "${ZENNO_INTERNAL_LINK_MARKER}" _marker_length)
if(NOT _marker_length EQUAL 65)
  message(FATAL_ERROR "ZENNO_INTERNAL_LINK_MARKER must be 32 + 1 + 32 characters")
endif()
set(_link_settings
  "ZENNO_INTERNAL_LINK_MARKER=\"${ZENNO_INTERNAL_LINK_MARKER}\""
  "ZENNO_MAP_HOST=\"${ZENNO_MAP_HOST}\"")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/link_settings.cc PROPERTIES
  COMPILE_DEFINITIONS "${_link_settings}")
target_link_libraries(zenno_helper_lib PUBLIC zenno_scheme)

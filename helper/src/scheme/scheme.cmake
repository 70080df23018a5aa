# The "zenno:" scheme is a library of its own: the process that loads resources
# (zenno-shell) serves the scheme with it, without the rest of the helper.
# Included by helper/CMakeLists.txt after it collects the helper's sources.
list(FILTER _helper_sources EXCLUDE REGEX "/src/scheme/")
file(GLOB _zenno_scheme_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cc)
add_library(zenno_scheme STATIC ${_zenno_scheme_sources})
target_include_directories(zenno_scheme PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zenno_scheme PUBLIC orvellib zenno_cef)

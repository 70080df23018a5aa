# The end-to-end page suites: pages in zenno-shell's WebKit window on a private
# Xvfb that the suite starts (tests/support/zenno_shell.py), labelled webkit and
# gui. Sanitizer builds have none: WebKit's web processes are not
# instrumented, so an instrumented extension cannot load into them.

set(ZENNO_WEBKIT_TESTS OFF)
if(NOT ZENNO_SANITIZE)
  set(ZENNO_WEBKIT_TESTS ON)
endif()

# zenno_add_page_test(<pytest|script_test> <name> <arguments of zenno_add_<kind>>)
function(zenno_add_page_test kind name)
  if(NOT ZENNO_WEBKIT_TESTS)
    return()
  endif()
  if(kind STREQUAL "pytest")
    zenno_add_pytest(${name} ${ARGN})
  else()
    zenno_add_script_test(${name} ${ARGN})
  endif()
  set_property(TEST ${name} APPEND PROPERTY LABELS webkit gui)
endfunction()

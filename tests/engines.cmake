# The end-to-end page suites run once per engine: <name> with SpiderMonkey and
# <name>_webkit with WebKit, whose pages show in a window on a private Xvfb
# that the suite starts (tests/support/zenno_shell.py). The WebKit runs carry
# the labels webkit and gui, and sanitizer builds have none: WebKit's web
# processes are not instrumented, so an instrumented extension cannot load.

set(ZENNO_WEBKIT_TESTS OFF)
if(TARGET zenno_helper_webkit AND TARGET zenno-shell-webkit AND NOT ZENNO_SANITIZE)
  set(ZENNO_WEBKIT_TESTS ON)
endif()

function(_zenno_webkit_variant name)
  set_property(TEST ${name}_webkit APPEND PROPERTY LABELS webkit gui)
  set_property(TEST ${name}_webkit APPEND PROPERTY ENVIRONMENT
    "ZENNO_SHELL_ENGINE=webkit" "ZENNO_WEB_EXTENSIONS=${ZENNO_LIBEXEC_DIR}/web-extensions")
endfunction()

# zenno_add_engine_pytest(<name> <arguments of zenno_add_pytest>)
function(zenno_add_engine_pytest name)
  zenno_add_pytest(${name} ${ARGN})
  if(ZENNO_WEBKIT_TESTS)
    zenno_add_pytest(${name}_webkit ${ARGN})
    _zenno_webkit_variant(${name})
  endif()
endfunction()

# zenno_add_engine_script_test(<name> <arguments of zenno_add_script_test>)
function(zenno_add_engine_script_test name)
  zenno_add_script_test(${name} ${ARGN})
  if(ZENNO_WEBKIT_TESTS)
    zenno_add_script_test(${name}_webkit ${ARGN})
    _zenno_webkit_variant(${name})
  endif()
endfunction()

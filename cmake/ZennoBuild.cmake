# Compiler settings and the output layout shared by every target.

# The build tree mirrors the install layout, so everything runs from build/ as it
# would from an installation.
set(ZENNO_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(ZENNO_LIBEXEC_DIR ${CMAKE_BINARY_DIR}/lib/zenno)
set(ZENNO_SHARE_DIR ${CMAKE_BINARY_DIR}/share/zenno)
set(ZENNO_PYTHON_DIR ${CMAKE_BINARY_DIR}/python)
set(ZENNO_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests/bin)
set(ZENNO_BENCH_DIR ${CMAKE_BINARY_DIR}/bench)
file(MAKE_DIRECTORY ${ZENNO_BIN_DIR} ${ZENNO_LIBEXEC_DIR} ${ZENNO_SHARE_DIR} ${ZENNO_PYTHON_DIR})

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ZENNO_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/static)

include(GNUInstallDirs)

add_compile_options(-Wall -Wextra
  # Log lines name source files relative to the source root: __FILE__ carries the
  # marker "/Zenno/" that the code logger strips.
  -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=/Zenno/)

if(ZENNO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Under ASan, GCC 12 reports uninitialised members inside libstdc++ (the NFA
  # states of std::regex) that are not; this warning is left to the plain build.
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-maybe-uninitialized>)
  add_link_options(-fsanitize=address,undefined)
elseif(ZENNO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  # TSan turns atomic operations into calls GCC cannot see through, so every
  # reference count's release looks as if it may free the object and GCC 12
  # warns of uses after it; this warning is left to the plain build.
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-use-after-free>)
  add_link_options(-fsanitize=thread)
elseif(NOT ZENNO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZENNO_SANITIZE must be address, thread or empty")
endif()
if(ZENNO_SANITIZE)
  # Our instrumented copies of libstdc++'s inline code (a shared pointer's
  # release, say) stay private to our programs: exported, they would take the
  # place of JavaScriptCore's own copies, and the sanitizer would check its
  # objects, built without RTTI, as ours ("invalid vptr" as its VM goes).
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
endif()

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# zenno_hide_symbols(<target>): compiles <target> and every static or object
# library of this project that it links, directly or through others, with
# hidden visibility, so that a module exports only what its version script
# names and its calls among our own code stay inside it.
function(zenno_hide_symbols target)
  set(_pending ${target})
  set(_seen)
  list(LENGTH _pending _count)
  while(_count GREATER 0)
    list(POP_FRONT _pending _name)
    list(LENGTH _pending _count)
    if(NOT TARGET ${_name} OR _name IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_name})
    get_target_property(_imported ${_name} IMPORTED)
    get_target_property(_type ${_name} TYPE)
    if(_imported OR _type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    set_target_properties(${_name} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                              VISIBILITY_INLINES_HIDDEN ON)
    get_target_property(_links ${_name} LINK_LIBRARIES)
    get_target_property(_interface ${_name} INTERFACE_LINK_LIBRARIES)
    foreach(_link IN LISTS _links _interface)
      if(_link MATCHES "-NOTFOUND$")
        continue()
      endif()
      # A static library's private links read $<LINK_ONLY:name>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _link "${_link}")
      list(APPEND _pending ${_link})
    endforeach()
    list(LENGTH _pending _count)
  endwhile()
endfunction()

# Desktop entries that name the program where it was installed.
#
# zenno_desktop_exec(<var> <path>): the path as the first word of an Exec key:
# as it is when it holds no reserved character, else quoted with the desktop
# entry rules (inner escapes, then the string escapes of the key's value);
# '%' doubled in both cases.
function(zenno_desktop_exec out path)
  string(REPLACE "%" "%%" word "${path}")
  if(word MATCHES "[] \t\n\"'\\\\<>~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\" word "${word}")
    string(REPLACE "\"" "\\\"" word "${word}")
    string(REPLACE "`" "\\`" word "${word}")
    string(REPLACE "$" "\\$" word "${word}")
    set(word "\"${word}\"")
    string(REPLACE "\\" "\\\\" word "${word}")
  endif()
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

# zenno_configure_desktop_entry(<template> <output> <program path>): the
# template with @ZENNO_EXEC@ standing for the program.
function(zenno_configure_desktop_entry template output program)
  zenno_desktop_exec(ZENNO_EXEC "${program}")
  configure_file("${template}" "${output}" @ONLY)
endfunction()

# zenno_desktop_entry(<template> <program>): the entry of a program of bin/,
# named like the template without ".in": one in the build tree's
# share/applications for the build's program, and one written into
# share/applications when it is installed, naming the program under the prefix
# given then (cmake --install --prefix included; DESTDIR is not part of the
# path the entry names).
function(zenno_desktop_entry template program)
  get_filename_component(template "${template}" ABSOLUTE)
  get_filename_component(name "${template}" NAME_WLE)
  zenno_configure_desktop_entry("${template}" "${CMAKE_BINARY_DIR}/share/applications/${name}"
                                "${ZENNO_BIN_DIR}/${program}")
  install(CODE "
    include(\"${CMAKE_CURRENT_FUNCTION_LIST_FILE}\")
    zenno_install_dir(_bindir \"${CMAKE_INSTALL_BINDIR}\")
    zenno_install_dir(_apps \"${CMAKE_INSTALL_DATADIR}/applications\")
    set(_entry \"\$ENV{DESTDIR}\${_apps}/${name}\")
    message(STATUS \"Installing: \${_entry}\")
    zenno_configure_desktop_entry(\"${template}\" \"\${_entry}\" \"\${_bindir}/${program}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_entry}\")
  ")
endfunction()

# zenno_install_dir(<var> <dir>): an install directory as an absolute path
# under the prefix of this installation (install time only).
function(zenno_install_dir out dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

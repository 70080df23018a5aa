# zenno-shell-webkit: the shell's sources on the WebKit engine. zenno-shell
# runs it (exec) when the webkit engine is chosen, so that GTK and WebKit are
# never loaded for the SpiderMonkey engine.
if(TARGET zenno_cef_webkit_browser)
  add_executable(zenno-shell-webkit src/main.cc)
  target_compile_definitions(zenno-shell-webkit PRIVATE ZENNO_SHELL_WEBKIT=1)
  # The WebKit browser port's objects come first: they are the runtime's
  # browser-process entry points in this program.
  target_link_libraries(zenno-shell-webkit PRIVATE zenno_cef_webkit_browser zenno_shell_lib
    zenno_scheme zenno_cef_browser)
  install(TARGETS zenno-shell-webkit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

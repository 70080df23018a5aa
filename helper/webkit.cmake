# The helper as a WebKit web process extension module: the same library and
# application object as `Zenno Helper`, on the JavaScriptCore render side.
# zenno-shell-webkit's web processes load every module of the directory.
if(TARGET zenno_cef_webkit_web_process)
  add_library(zenno_helper_webkit MODULE src/web_extension.cc)
  target_include_directories(zenno_helper_webkit PRIVATE src)
  target_link_libraries(zenno_helper_webkit PRIVATE zenno_helper_lib zenno_cef_webkit_web_process)
  # A missing symbol would only show when a web process loads the module.
  target_link_options(zenno_helper_webkit PRIVATE -Wl,-z,defs)
  set_target_properties(zenno_helper_webkit PROPERTIES
    OUTPUT_NAME zenno-helper
    LIBRARY_OUTPUT_DIRECTORY ${ZENNO_LIBEXEC_DIR}/web-extensions)
  install(TARGETS zenno_helper_webkit LIBRARY DESTINATION lib/zenno/web-extensions)
endif()

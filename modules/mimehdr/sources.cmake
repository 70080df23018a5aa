# The plain-C core's sources, for the library here and for the fuzz targets,
# which compile them with their own compiler and instrumentation.
set(MIMEHDR_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/header_block.c
  ${CMAKE_CURRENT_LIST_DIR}/src/address_list.c
  ${CMAKE_CURRENT_LIST_DIR}/src/encoded_words.c
  ${CMAKE_CURRENT_LIST_DIR}/src/growbuf.c)

# The codec sources, for the library here and for the fuzz targets, which
# compile them with their own compiler. The vector paths carry their targets in
# function attributes, so every file builds with the same flags.
set(MAILCODEC_CODEC_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/dispatch.c
  ${CMAKE_CURRENT_LIST_DIR}/src/base64_encode.c
  ${CMAKE_CURRENT_LIST_DIR}/src/base64_decode.c
  ${CMAKE_CURRENT_LIST_DIR}/src/quoted_printable.c
  ${CMAKE_CURRENT_LIST_DIR}/src/kernels_sse41.c
  ${CMAKE_CURRENT_LIST_DIR}/src/kernels_avx2.c
  ${CMAKE_CURRENT_LIST_DIR}/src/kernels_avx512.c
  ${CMAKE_CURRENT_LIST_DIR}/src/compact_table.c
  ${CMAKE_CURRENT_LIST_DIR}/src/json32.c)

# The queue library's one set of sources, for every binary that carries a copy
# of it (the helper's static library, the qbridge module, the fuzz targets).
set(ZENNO_QUEUES_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/include)
set(ZENNO_QUEUES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/a_context.c
  ${CMAKE_CURRENT_LIST_DIR}/src/a_thread.c
  ${CMAKE_CURRENT_LIST_DIR}/src/asllist.c
  ${CMAKE_CURRENT_LIST_DIR}/src/asqueue.c
  ${CMAKE_CURRENT_LIST_DIR}/src/json_msg.c
  ${CMAKE_CURRENT_LIST_DIR}/src/mmsg.c
  ${CMAKE_CURRENT_LIST_DIR}/src/queue_assert.c)

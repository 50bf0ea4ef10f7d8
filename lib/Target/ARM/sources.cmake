list(APPEND PLUGIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/IntrinsicsMemory.cpp)
list(APPEND PLUGIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IntrinsicsInline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntrinsicsTrace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntrinsicsControl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntrinsicsStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntrinsicsCoproc.cpp)
list(APPEND PLUGIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/IntrinsicsExceptions.cpp)
list(APPEND PLUGIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/IntrinsicsFp.cpp)

# The provider's symbols are hidden in the plug-in; its tests and benchmark build their own copy.
set(FPU_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/arith.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert.cpp)
list(APPEND PLUGIN_SOURCES ${FPU_SOURCES})

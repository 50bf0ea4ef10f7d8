list(APPEND PLUGIN_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ARMv7-R.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ARM.cpp)
list(APPEND PLUGIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/PMSA.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/isa/isa.cmake)
list(APPEND PLUGIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CpuIfaceOps.cpp ${CMAKE_CURRENT_LIST_DIR}/ARMAssembler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ARMDisassembler.cpp)
list(APPEND PLUGIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/instructions.cpp)
# Points-to analysis of the one big interpreter function costs half its compile time
# and buys nothing measurable at run time. The VFP fast paths round every host operation
# on its own: no fused multiply-add.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/instructions.cpp PROPERTIES COMPILE_OPTIONS
  "-fno-tree-pta;-ffp-contract=off")
list(APPEND PLUGIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/Fetch.cpp ${CMAKE_CURRENT_LIST_DIR}/DecodeThumb.cpp)

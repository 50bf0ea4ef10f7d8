# Generates the handler identities, decode trees and operand-field extractors from the
# instruction-set description at build time.
set(ISA_DESCRIPTION_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ISA_DESCRIPTIONS ${ISA_DESCRIPTION_DIR}/arm.isa ${ISA_DESCRIPTION_DIR}/thumb.isa)
# The generator: isagen.py is the entry; the modules beside it parse, check, build and emit.
set(ISA_GENERATOR_SOURCES
  ${ISA_DESCRIPTION_DIR}/isagen.py
  ${ISA_DESCRIPTION_DIR}/isamodel.py
  ${ISA_DESCRIPTION_DIR}/isacheck.py
  ${ISA_DESCRIPTION_DIR}/isatree.py
  ${ISA_DESCRIPTION_DIR}/isaemit.py
  ${ISA_DESCRIPTION_DIR}/isalookup.py)
set(ISA_GENERATED_ROOT ${CMAKE_BINARY_DIR}/generated)
set(ISA_GENERATED_DIR ${ISA_GENERATED_ROOT}/ARMv7-R/isa)

set(ISA_GENERATED_SOURCES
  ${ISA_GENERATED_DIR}/Handlers.cpp
  ${ISA_GENERATED_DIR}/Fields.cpp
  ${ISA_GENERATED_DIR}/DecodeA32.cpp
  ${ISA_GENERATED_DIR}/DecodeT16.cpp
  ${ISA_GENERATED_DIR}/DecodeT32.cpp
  ${ISA_GENERATED_DIR}/AsmLookup.cpp)
set(ISA_GENERATED_HEADERS
  ${ISA_GENERATED_DIR}/Handlers.h
  ${ISA_GENERATED_DIR}/Fields.h
  ${ISA_GENERATED_DIR}/FieldsInline.h
  ${ISA_GENERATED_DIR}/Catalogue.h
  ${ISA_GENERATED_DIR}/AsmLookup.h)

add_custom_command(
  OUTPUT ${ISA_GENERATED_SOURCES} ${ISA_GENERATED_HEADERS}
  COMMAND ${Python3_EXECUTABLE} ${ISA_DESCRIPTION_DIR}/isagen.py --out ${ISA_GENERATED_DIR} ${ISA_DESCRIPTIONS}
  DEPENDS ${ISA_GENERATOR_SOURCES} ${ISA_DESCRIPTIONS}
  COMMENT "Generating decoders and field extractors from the instruction-set description"
  VERBATIM)

list(APPEND PLUGIN_SOURCES ${ISA_GENERATED_SOURCES})
list(APPEND PLUGIN_GENERATED_INCLUDES ${ISA_GENERATED_ROOT})

# The interpreter loop's dispatch table and handler blocks, from the same description.
set(LOOP_GENERATED_HEADERS
  ${ISA_GENERATED_DIR}/LoopConfig.h
  ${ISA_GENERATED_DIR}/LoopTable.inc
  ${ISA_GENERATED_DIR}/LoopBlocks.inc
  ${ISA_GENERATED_DIR}/FirstLevel.h)
add_custom_command(
  OUTPUT ${LOOP_GENERATED_HEADERS}
  COMMAND ${Python3_EXECUTABLE} ${ISA_DESCRIPTION_DIR}/loopgen.py --out ${ISA_GENERATED_DIR} ${ISA_DESCRIPTIONS}
  DEPENDS ${ISA_DESCRIPTION_DIR}/loopgen.py ${ISA_DESCRIPTION_DIR}/isatable.py ${ISA_GENERATOR_SOURCES}
          ${ISA_DESCRIPTIONS}
  COMMENT "Generating the interpreter's dispatch table and handler blocks"
  VERBATIM)
list(APPEND PLUGIN_SOURCES ${LOOP_GENERATED_HEADERS})

# The bodies of the forms whose description line names a handler template (=> in arm.isa):
# bindgen.py checks that a header under handlers/ defines each template it calls.
set(ISA_HANDLER_DIR ${ISA_DESCRIPTION_DIR}/../handlers)
file(GLOB ISA_HANDLER_HEADERS CONFIGURE_DEPENDS ${ISA_HANDLER_DIR}/*.h)
set(BIND_GENERATED_HEADERS ${ISA_GENERATED_DIR}/Bindings.inc)
add_custom_command(
  OUTPUT ${BIND_GENERATED_HEADERS}
  COMMAND ${Python3_EXECUTABLE} ${ISA_DESCRIPTION_DIR}/bindgen.py --out ${ISA_GENERATED_DIR}
          --handlers ${ISA_HANDLER_DIR} ${ISA_DESCRIPTIONS}
  DEPENDS ${ISA_DESCRIPTION_DIR}/bindgen.py ${ISA_GENERATOR_SOURCES} ${ISA_DESCRIPTIONS} ${ISA_HANDLER_HEADERS}
  COMMENT "Generating the handler bindings named in the instruction-set description"
  VERBATIM)
list(APPEND PLUGIN_SOURCES ${BIND_GENERATED_HEADERS})

# The register classes and instruction-definition records of the assembler and disassembler,
# from the A32 description and its assembler templates.
set(ASM_GENERATED_TABLES ${ISA_GENERATED_DIR}/AsmTables.inc)
add_custom_command(
  OUTPUT ${ASM_GENERATED_TABLES}
  COMMAND ${Python3_EXECUTABLE} ${ISA_DESCRIPTION_DIR}/asmgen.py --out ${ISA_GENERATED_DIR}
          --templates ${ISA_DESCRIPTION_DIR}/arm.asm ${ISA_DESCRIPTION_DIR}/arm.isa
  DEPENDS ${ISA_DESCRIPTION_DIR}/asmgen.py ${ISA_GENERATOR_SOURCES} ${ISA_DESCRIPTION_DIR}/arm.isa
          ${ISA_DESCRIPTION_DIR}/arm.asm
  COMMENT "Generating the instruction-definition records from the A32 description and its templates"
  VERBATIM)
list(APPEND PLUGIN_SOURCES ${ASM_GENERATED_TABLES})

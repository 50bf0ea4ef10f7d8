# tools/build-program.sh as the README shows it.
# With -DEXPECTED: copies the source into a folder whose name holds a space, builds it there
# into "my program.elf" (standard error must stay empty), checks that main is in the
# instruction set and the program of the float ABI that the options ask for, then runs it
# (at most 10^6 steps: a program without its start-up runs for ever) as
# RunProgram.cmake does.
#   -DSCRIPT=<build-program.sh> -DARGS=<option|option...> -DSOURCE=<file> -DWORK=<folder>
#   -DOBJDUMP=<arm-none-eabi-objdump> -DRUNNER=<oxle-run> -DEXPECTED=<file> -DSTATUS=<exit status>
# Without: runs the script with ARGS in WORK, which must fail with one line on standard
# error, "build-program.sh: " followed by a text that holds -DMESSAGE=<text>.
string(REPLACE "|" ";" ARGS "${ARGS}")
set(dir "${WORK}/own programs")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${dir})

if(NOT DEFINED EXPECTED)
  execute_process(COMMAND ${SCRIPT} ${ARGS} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
  string(REGEX MATCH "^build-program\\.sh: [^\n]*\n$" line "${err}")
  string(FIND "${line}" "${MESSAGE}" at)
  if(rc EQUAL 0 OR NOT line OR at LESS 0)
    message(FATAL_ERROR "expected a failure with the one line 'build-program.sh: ...${MESSAGE}...'; "
                        "status ${rc}, standard error:\n${err}")
  endif()
  return()
endif()

get_filename_component(name ${SOURCE} NAME)
set(copy "${dir}/my ${name}")
file(COPY_FILE ${SOURCE} ${copy})
set(elf "${dir}/my program.elf")
execute_process(COMMAND ${SCRIPT} ${ARGS} -o ${elf} ${copy} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "${SCRIPT} failed (status ${rc}):\n${err}")
endif()

set(isa A32)
set(abi soft)
if(ARGS MATCHES "(^|;)--thumb(;|$)")
  set(isa Thumb)
endif()
if(ARGS MATCHES "(^|;)--hard-float(;|$)")
  set(abi hard)
endif()
execute_process(COMMAND ${OBJDUMP} -p -d --disassemble=main ${elf} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
# An A32 instruction shows as 8 hex digits, a Thumb one as 4 or 4 and 4.
string(REGEX MATCH "<main>:\n +[0-9a-f]+:\t([0-9a-f]+) " first "${dump}")
string(LENGTH "${CMAKE_MATCH_1}" digits)
set(main_isa A32)
if(digits EQUAL 4)
  set(main_isa Thumb)
endif()
string(FIND "${dump}" "[${abi}-float ABI]" abi_at)
if(NOT rc EQUAL 0 OR NOT first OR NOT main_isa STREQUAL isa OR abi_at LESS 0)
  message(FATAL_ERROR "expected main in ${isa} and the ${abi}-float ABI (status ${rc}):\n${dump}")
endif()

set(COMMAND "${RUNNER}|--quiet|--steps|1000000|${elf}")
include(${CMAKE_CURRENT_LIST_DIR}/RunProgram.cmake)

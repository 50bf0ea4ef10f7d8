# tools/build-program.sh as the README shows it, with -DCFLAGS=<flags> as its CFLAGS.
# With -DEXPECTED or -DMEETS: copies the source into a folder whose name holds a space,
# builds it there into "my program.elf" (standard error must stay empty), checks that main
# is in the instruction set and the program of the float ABI that the options ask for (and
# carries debugging information where CFLAGS holds -g), then runs it with the runner options
# -DRUN_ARGS=<option|option...> (at most 10^6 steps unless they say otherwise: a program
# without its start-up runs for ever) as RunProgram.cmake does.
#   -DSCRIPT=<build-program.sh> -DARGS=<option|option...> -DSOURCE=<file> -DWORK=<folder>
#   -DOBJDUMP=<arm-none-eabi-objdump> -DRUNNER=<oxle-run> -DSTATUS=<exit status>
#   -DEXPECTED=<file>    the program's output
#   -DMEETS=<exception>  the program prints "expect <address>", then meets an exception it
#                        does not handle: the output must end with the start-up's line
#                        "unhandled <exception> at 0x<address>", after -DBEFORE=<line> if given
#   -DEXPECT_LOG=<text|text...>  as RunProgram.cmake takes it
# Without either: runs the script with ARGS in WORK, after copying there the files of
# -DCOPY=<file,file...>; it must fail, with the text -DMESSAGE=<text> on the last line of
# standard error (and -DLINES=<n> lines in all, where given), with no word of the C library
# unless MESSAGE has it, and with the copies as they were.
string(REPLACE "|" ";" ARGS "${ARGS}")
set(dir "${WORK}/own programs")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${dir})
if(CFLAGS)
  set(ENV{CFLAGS} "${CFLAGS}")
else()
  unset(ENV{CFLAGS})
endif()

if(NOT DEFINED EXPECTED AND NOT DEFINED MEETS)
  string(REPLACE "," ";" COPY "${COPY}")
  foreach(file ${COPY})
    get_filename_component(name ${file} NAME)
    file(COPY_FILE ${file} ${WORK}/${name})
  endforeach()
  execute_process(COMMAND ${SCRIPT} ${ARGS} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
  string(REGEX MATCH "[^\n]*\n$" last "${err}")
  string(FIND "${last}" "${MESSAGE}" at)
  string(REGEX MATCHALL "\n" ends "${err}")
  list(LENGTH ends lines)
  set(ok TRUE)
  if(rc EQUAL 0 OR at LESS 0 OR (DEFINED LINES AND NOT lines EQUAL LINES))
    set(ok FALSE)
  endif()
  string(FIND "${MESSAGE}" "no C library" claim_wanted)
  string(FIND "${err}" "no C library" claim)
  if(claim_wanted LESS 0 AND claim GREATER_EQUAL 0)
    set(ok FALSE)
  endif()
  foreach(file ${COPY})
    get_filename_component(name ${file} NAME)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${file} ${WORK}/${name} RESULT_VARIABLE differs)
    if(differs)
      set(ok FALSE)
      message("${name} was overwritten")
    endif()
  endforeach()
  if(NOT ok)
    message(FATAL_ERROR "expected a failure with '${MESSAGE}' on the last line of standard error "
                        "(${LINES} lines), no claim of a missing C library unless that says so; "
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
execute_process(COMMAND ${OBJDUMP} -h -p -d --disassemble=main ${elf} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
# An A32 instruction shows as 8 hex digits, a Thumb one as 4 or 4 and 4.
string(REGEX MATCH "<main>:\n +[0-9a-f]+:\t([0-9a-f]+) " first "${dump}")
string(LENGTH "${CMAKE_MATCH_1}" digits)
set(main_isa A32)
if(digits EQUAL 4)
  set(main_isa Thumb)
endif()
string(FIND "${dump}" "[${abi}-float ABI]" abi_at)
string(FIND "${dump}" " .debug_info " debug_at)
if(NOT rc EQUAL 0 OR NOT first OR NOT main_isa STREQUAL isa OR abi_at LESS 0 OR
   (" ${CFLAGS} " MATCHES " -g " AND debug_at LESS 0))
  message(FATAL_ERROR "expected main in ${isa} and the ${abi}-float ABI, debugging information "
                      "with CFLAGS '${CFLAGS}' (status ${rc}):\n${dump}")
endif()

if(NOT RUN_ARGS MATCHES "--steps")
  set(RUN_ARGS "--steps|1000000|${RUN_ARGS}")
endif()
string(REPLACE "|" ";" run "${RUNNER};--quiet;${RUN_ARGS};${elf}")
string(REPLACE ";" "|" COMMAND "${run}")
if(DEFINED MEETS)
  # The output the program's first line names.
  execute_process(COMMAND ${run} OUTPUT_VARIABLE out ERROR_QUIET TIMEOUT 120)
  if(NOT out MATCHES "^expect ([0-9a-f]+)\n")
    message(FATAL_ERROR "no 'expect <address>' line first:\n${out}")
  endif()
  set(want "expect ${CMAKE_MATCH_1}\n")
  if(BEFORE)
    string(APPEND want "${BEFORE}\n")
  endif()
  string(APPEND want "unhandled ${MEETS} at 0x${CMAKE_MATCH_1}\n")
  set(EXPECTED ${WORK}/expected.txt)
  file(WRITE ${EXPECTED} "${want}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/RunProgram.cmake)

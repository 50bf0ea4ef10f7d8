# Installs the build into a fresh prefix and runs a program on the installed runner: its output
# and exit status as expected, and every oxle library it loads taken from the prefix.
#   -DBUILD=<build tree>  -DPREFIX=<prefix>  -DLIBDIR=<library directory under the prefix>
#   -DPROGRAM=<elf>  -DEXPECTED=<file>
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()
foreach(f bin/oxle-run ${LIBDIR}/liboxle-armv7r.so ${LIBDIR}/libOXLESupport.so include/oxle-c/Support/Objsys.h)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# Every oxle library the installed runner loads comes from the prefix.
include(${CMAKE_CURRENT_LIST_DIR}/RunLoaded.cmake)
oxle_run_loaded(${EXPECTED} ${PREFIX}/${LIBDIR}/libOXLESupport.so ${PREFIX}/${LIBDIR} --unset=LD_LIBRARY_PATH ${PREFIX}/bin/oxle-run --quiet ${PROGRAM})
file(REMOVE_RECURSE ${PREFIX})

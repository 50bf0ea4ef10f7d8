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

# The dynamic loader's trace names every library it initialises.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH LD_DEBUG=libs
                        ${PREFIX}/bin/oxle-run --quiet ${PROGRAM}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
file(READ ${EXPECTED} want)
if(NOT out STREQUAL want)
  message(FATAL_ERROR "output differs.\n--- expected\n${want}--- got\n${out}---\n${err}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exit status ${rc}\n${err}")
endif()
string(REGEX MATCHALL "calling init: [^\n]*" inits "${err}")
set(loaded "")
foreach(line ${inits})
  string(REGEX REPLACE "calling init: " "" path "${line}")
  get_filename_component(name ${path} NAME)
  if(name MATCHES "^lib(oxle-armv7r|OXLESupport)\\.so")
    list(APPEND loaded ${name})
    file(REAL_PATH ${path} real)
    file(REAL_PATH ${PREFIX} prefix)
    string(FIND "${real}" "${prefix}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "${name} loaded from outside the installation: ${real}")
    endif()
  endif()
endforeach()
list(SORT loaded)
if(NOT loaded STREQUAL "libOXLESupport.so;liboxle-armv7r.so")
  message(FATAL_ERROR "the runner loaded [${loaded}], not the plug-in and the support library")
endif()
file(REMOVE_RECURSE ${PREFIX})

# Runs a program on a framework whose support library is not the stand-in's as the build links
# it: its output and exit status as expected, the plug-in loaded beside that library alone and
# bound to it.
#   -DCOMMAND=<runner|args...>  -DSUPPORT=<that library's file>  -DPLUGIN_DIR=<plug-in's folder>
#   -DEXPECTED=<file>  [-DLIBRARY_PATH=<folder put on LD_LIBRARY_PATH, else it is unset>]
string(REPLACE "|" ";" COMMAND "${COMMAND}")
set(env --unset=LD_LIBRARY_PATH)
if(LIBRARY_PATH)
  set(env LD_LIBRARY_PATH=${LIBRARY_PATH})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/RunLoaded.cmake)
oxle_run_loaded(${EXPECTED} ${SUPPORT} ${PLUGIN_DIR} ${env} ${COMMAND})

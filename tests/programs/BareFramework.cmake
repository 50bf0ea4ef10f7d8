# Runs a program with the support library that lacks the stand-in's optional additions: its
# output and exit status as expected, and the plug-in loaded beside that library alone.
#   -DCOMMAND=<runner|args...>  -DSUPPORT_DIR=<that library's folder>  -DPLUGIN_DIR=<plug-in's folder>
#   -DEXPECTED=<file>
string(REPLACE "|" ";" COMMAND "${COMMAND}")
include(${CMAKE_CURRENT_LIST_DIR}/RunLoaded.cmake)
oxle_run_loaded(${EXPECTED} ${SUPPORT_DIR} ${PLUGIN_DIR} LD_LIBRARY_PATH=${SUPPORT_DIR} ${COMMAND})

# profile.cmake: runs racine in FOLDER, then shows the profile it leaves:
# says where gmon.out and gprof's text of it are and what a profile without
# time means, lists racine's calls, writes racine's call graph (the
# functions of FUNCTIONS, which the build lists) as FOLDER/call-graph.dot and
# has Graphviz's dot draw it as FOLDER/call-graph.svg.
#
#   cmake -DRACINE=racine -DCALL_GRAPH=call-graph -DFUNCTIONS=racine.functions
#         -DGPROF=gprof -DDOT=dot -DFOLDER=<folder> [-DMEND_GMON=mend-gmon]
#         [-DEMULATOR=<launcher;args>] -P profile.cmake
#
# MEND_GMON, when given, mends gmon.out before gprof reads it, as a MinGW-w64
# profile needs. EMULATOR, when given, runs racine, mend-gmon and call-graph
# (Wine for a Windows build). With DOT empty or not found, nothing is drawn
# and a line says so. The last line says where the picture is.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/require_definitions.cmake")
require_definitions(RACINE CALL_GRAPH FUNCTIONS GPROF FOLDER)

# Runs a step in FOLDER and stops, with what it said, when it fails.
function(run_step what)
  execute_process(COMMAND ${ARGN}
    WORKING_DIRECTORY "${FOLDER}"
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${errors}")
  endif()
endfunction()

file(MAKE_DIRECTORY "${FOLDER}")
file(REMOVE "${FOLDER}/gmon.out" "${FOLDER}/call-graph.svg")
run_step("racine" ${EMULATOR} "${RACINE}")
if(MEND_GMON)
  run_step("mend-gmon" ${EMULATOR} "${MEND_GMON}" gmon.out)
endif()
run_step("gprof" "${GPROF}" -b "${RACINE}" gmon.out OUTPUT_FILE "${FOLDER}/profile.txt")
message("\nracine left its profile in ${FOLDER}/gmon.out, and gprof wrote its text in\n"
  "${FOLDER}/profile.txt (gprof -b racine gmon.out).")
file(READ "${FOLDER}/profile.txt" profile)
if(profile MATCHES "no time accumulated")
  message("gprof says \"no time accumulated\": racine runs in far less than one of gprof's\n"
    "samples (10 ms), so its profile holds exact counts of calls but no time, and its\n"
    "picture is drawn by calls.")
endif()
message("racine's calls, as call-graph arcs lists them:")
run_step("call-graph" ${EMULATOR} "${CALL_GRAPH}" arcs --functions "${FUNCTIONS}" profile.txt)
run_step("call-graph" ${EMULATOR} "${CALL_GRAPH}" dot --functions "${FUNCTIONS}" profile.txt
  OUTPUT_FILE "${FOLDER}/call-graph.dot")

if(DOT)
  run_step("Graphviz's dot" "${DOT}" -Tsvg call-graph.dot -o call-graph.svg)
  message("racine's call graph is drawn in ${FOLDER}/call-graph.svg")
else()
  message("Graphviz's dot (Debian package graphviz) would draw ${FOLDER}/call-graph.dot as a picture; without it, nothing is drawn.")
endif()

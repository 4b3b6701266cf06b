# draw.cmake: runs the example program in FOLDER, has gprof write its whole
# output (explanations included, as a user's plain `gprof PROGRAM` writes
# it) as FOLDER/profile.txt, and has call-graph draw that, with its default
# thresholds, as FOLDER/call-graph.svg. The last line says where the picture is.
#
#   cmake -DEXPRESSIONS=expressions -DCALL_GRAPH=call-graph -DGPROF=gprof
#         -DFOLDER=<folder> -P draw.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/require_definitions.cmake")
require_definitions(EXPRESSIONS CALL_GRAPH GPROF FOLDER)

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
file(REMOVE "${FOLDER}/gmon.out")
run_step("The example program" "${EXPRESSIONS}")
run_step("gprof" "${GPROF}" "${EXPRESSIONS}" gmon.out OUTPUT_FILE "${FOLDER}/profile.txt")
run_step("call-graph" "${CALL_GRAPH}" dot -T svg -o call-graph.svg profile.txt)
message("The example's call graph is drawn in ${FOLDER}/call-graph.svg")

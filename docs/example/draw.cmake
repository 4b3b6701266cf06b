# draw.cmake: runs the example program in FOLDER, has gprof write its whole
# output (explanations included, as a user's plain `gprof PROGRAM` writes
# it) as FOLDER/profile.txt, and has call-graph draw that, with its default
# thresholds, as FOLDER/call-graph.svg. Then it runs the program again with
# --sparse, its other way of multiplying, as FOLDER/profile-sparse.txt, and
# has call-graph draw the change from the first run as FOLDER/comparison.svg.
# The last line says where the pictures are.
#
#   cmake -DEXPRESSIONS=expressions -DCALL_GRAPH=call-graph -DGPROF=gprof
#         -DFOLDER=<folder> -P draw.cmake
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/require_definitions.cmake")
require_definitions(EXPRESSIONS CALL_GRAPH GPROF FOLDER)

# Each step runs in FOLDER, says what it says, and stops the script when it fails.
file(MAKE_DIRECTORY "${FOLDER}")
foreach(run IN ITEMS profile profile-sparse)
  set(options "")
  if(run STREQUAL "profile-sparse")
    set(options --sparse)
  endif()
  file(REMOVE "${FOLDER}/gmon.out")
  execute_process(COMMAND "${EXPRESSIONS}" ${options} WORKING_DIRECTORY "${FOLDER}"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${GPROF}" "${EXPRESSIONS}" gmon.out WORKING_DIRECTORY "${FOLDER}"
    OUTPUT_FILE "${FOLDER}/${run}.txt" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND "${CALL_GRAPH}" dot -T svg -o call-graph.svg profile.txt
  WORKING_DIRECTORY "${FOLDER}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CALL_GRAPH}" dot --base profile.txt -T svg -o comparison.svg
    profile-sparse.txt
  WORKING_DIRECTORY "${FOLDER}" COMMAND_ERROR_IS_FATAL ANY)
message("The example's call graph is drawn in ${FOLDER}/call-graph.svg, and the change that "
  "--sparse makes in ${FOLDER}/comparison.svg")

# check_call_graph.cmake: runs the real call-graph as a user would, on input
# or output that it cannot take, and checks that it says why on one line of
# standard error, writes nothing, and exits 1.
#
#   cmake -DCALL_GRAPH=call-graph -DCHECK=<check> -DFIXTURE=linux.txt
#         -DSCRATCH=<folder> [-DEMULATOR=<launcher;args>] -P check_call_graph.cmake
#
# Checks:
#   directory      a directory named as gprof's output
#   full-device    the picture written to /dev/full; skipped where there is none
#   cut-output     gprof's output (FIXTURE) cut inside its table
#   megabyte-line  a line of a megabyte, not gprof's, inside the table
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/require_definitions.cmake")
require_definitions(CALL_GRAPH CHECK FIXTURE SCRATCH)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(output_file "${SCRATCH}/stdout.txt")
file(READ "${FIXTURE}" gprof_output)

if(CHECK STREQUAL "directory")
  set(input "${SCRATCH}")
  set(expected "call-graph: cannot read ${SCRATCH}: it is a directory")
elseif(CHECK STREQUAL "full-device")
  if(NOT EXISTS /dev/full)
    message("Skipped: this system has no /dev/full")
    return()
  endif()
  set(input "${FIXTURE}")
  set(output_file /dev/full)
  set(expected "call-graph: cannot write the picture: No space left on device")
elseif(CHECK STREQUAL "cut-output")
  # In the middle of the last block's function line.
  string(FIND "${gprof_output}" "[13]" cut)
  math(EXPR cut "${cut} + 10")
  string(SUBSTRING "${gprof_output}" 0 ${cut} cut_output)
  set(input "${SCRATCH}/cut.txt")
  file(WRITE "${input}" "${cut_output}")
  string(REGEX MATCHALL "\n" line_ends "${cut_output}")
  list(LENGTH line_ends lines)
  math(EXPR last_line "${lines} + 1")
  set(expected "call-graph: ${input}: gprof's output ends at line ${last_line}, inside its call graph: it was cut off")
elseif(CHECK STREQUAL "megabyte-line")
  string(REPEAT "0123456789" 100000 long_line)
  string(FIND "${gprof_output}" "[13]" at)
  string(SUBSTRING "${gprof_output}" 0 ${at} before)
  string(SUBSTRING "${gprof_output}" ${at} -1 after)
  set(input "${SCRATCH}/long.txt")
  file(WRITE "${input}" "${before}${long_line}\n${after}")
  string(REGEX MATCHALL "\n" line_ends "${before}")
  list(LENGTH line_ends lines)
  math(EXPR long_line_number "${lines} + 1")
  set(expected "call-graph: ${input}: line ${long_line_number} of gprof's output is not a line of a call graph as gprof -b prints it: \"01234567890123456789012345678901234567890123456789012345678901234567890123456789...\"")
else()
  message(FATAL_ERROR "check_call_graph.cmake: no check ${CHECK}")
endif()

execute_process(COMMAND ${EMULATOR} "${CALL_GRAPH}" dot "${input}"
  OUTPUT_FILE "${output_file}"
  ERROR_VARIABLE stderr
  RESULT_VARIABLE status)
# A Windows console ends its lines with CRLF.
string(REGEX REPLACE "\r?\n$" "" message "${stderr}")
if(NOT status EQUAL 1 OR NOT message STREQUAL expected)
  message(FATAL_ERROR "Expected status 1 and the line\n${expected}\nbut call-graph gave status ${status} and\n${stderr}")
endif()
if(NOT output_file STREQUAL "/dev/full")
  file(SIZE "${output_file}" written)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "call-graph wrote ${written} bytes, where it should write nothing")
  endif()
endif()

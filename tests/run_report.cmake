# run_report.cmake: runs racine as a user would, in a scratch folder of its
# own, and checks what it prints, its exit status and the profile it leaves.
#
#   cmake -DPROGRAM=racine -DCHECK=<check> -DGOLDEN=report.txt -DSCRATCH=<folder>
#         [-DLINE_ENDS=CRLF] [-DEMULATOR=<launcher;args>]
#         [-DGPROF=gprof -DCALL_GRAPH=call-graph -DFUNCTIONS=racine.functions
#          -DGOLDEN_ARCS=arcs.txt -DMEND_GMON=mend-gmon] -P run_report.cmake
#
# Checks:
#   plain          the report equals GOLDEN byte for byte, status 0, nothing on
#                  standard error, gmon.out in the working directory
#   arguments      the same, with command-line arguments
#   closed-stdin   the same, with standard input closed
#   closed-stdout  standard output closed: status 1 and one line on standard
#                  error that names the cause, a bad file descriptor
#   full-device    standard output on /dev/full: status 1 and one line on
#                  standard error that names the cause, a full device
#   full-device-line-buffered, full-device-unbuffered
#                  the same, with standard output line-buffered or unbuffered
#                  by stdbuf, so that each write fails as it is made and the
#                  final flush succeeds; stdbuf acts on this machine's own
#                  programs only, so under an EMULATOR these are skipped
#   call-graph     gprof reads gmon.out, and call-graph finds in its call graph
#                  exactly the arcs of GOLDEN_ARCS between racine's functions
#                  (those that FUNCTIONS lists)
#
# GOLDEN has LF line ends; with LINE_ENDS=CRLF (a Windows console) the report
# is expected with CRLF ones. EMULATOR, when given, is the command that runs
# PROGRAM, CALL_GRAPH and MEND_GMON (Wine for a Windows build). MEND_GMON,
# when given, mends gmon.out before gprof reads it.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/require_definitions.cmake")
require_definitions(PROGRAM CHECK SCRATCH GOLDEN)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(stdout_file "${SCRATCH}/stdout.txt")
set(launch ${EMULATOR} "${PROGRAM}")

# The report as this platform's console writes it.
set(expected_report "${SCRATCH}/expected.txt")
file(READ "${GOLDEN}" report)
if(LINE_ENDS STREQUAL "CRLF")
  string(REPLACE "\n" "\r\n" report "${report}")
endif()
file(WRITE "${expected_report}" "${report}")

# Runs the given command in the scratch folder with standard output sent to
# the file `output`; sets `status` and `stderr` in the caller.
function(run_in_scratch output)
  execute_process(COMMAND ${ARGN}
    WORKING_DIRECTORY "${SCRATCH}"
    OUTPUT_FILE "${output}"
    ERROR_VARIABLE error_text
    RESULT_VARIABLE result)
  set(status "${result}" PARENT_SCOPE)
  set(stderr "${error_text}" PARENT_SCOPE)
endfunction()

# The run that just ended printed the whole report and nothing else, exited 0
# and left its profile.
function(expect_complete_report)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "racine exited with '${status}', expected 0; standard error:\n${stderr}")
  endif()
  if(NOT stderr STREQUAL "")
    message(FATAL_ERROR "racine wrote on standard error:\n${stderr}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${expected_report}" "${stdout_file}"
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    file(READ "${stdout_file}" actual)
    message(FATAL_ERROR "The report differs from ${GOLDEN} (with ${LINE_ENDS} line ends); racine printed:\n${actual}")
  endif()
  if(NOT EXISTS "${SCRATCH}/gmon.out")
    message(FATAL_ERROR "racine left no gmon.out in its working directory ${SCRATCH}")
  endif()
endfunction()

# The run that just ended failed as a report that cannot be written should:
# status 1 and a single line on standard error that names the program and
# the cause, in the C library's words for it.
function(expect_write_failure cause)
  if(NOT status STREQUAL "1")
    message(FATAL_ERROR "racine exited with '${status}' when its report could not be written, expected 1")
  endif()
  if(NOT stderr MATCHES "^racine: cannot write the report to standard output: ${cause}\r?\n$")
    message(FATAL_ERROR "Expected one line on standard error naming the cause, '${cause}', got:\n'${stderr}'")
  endif()
endfunction()

# The profile of the run that just ended holds exactly the expected arcs
# between racine's functions, as call-graph reads them in gprof's output.
function(expect_call_graph)
  if(MEND_GMON)
    run_in_scratch("${SCRATCH}/mend-gmon.txt" ${EMULATOR} "${MEND_GMON}" gmon.out)
    if(NOT status STREQUAL "0")
      message(FATAL_ERROR "mend-gmon could not mend gmon.out (status '${status}'):\n${stderr}")
    endif()
  endif()
  run_in_scratch("${SCRATCH}/profile.txt" "${GPROF}" -b "${PROGRAM}" gmon.out)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "gprof could not read gmon.out (status '${status}'):\n${stderr}")
  endif()
  run_in_scratch("${SCRATCH}/arcs.txt" ${EMULATOR} "${CALL_GRAPH}" arcs --functions "${FUNCTIONS}"
    profile.txt)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "call-graph could not read gprof's output (status '${status}'):\n${stderr}")
  endif()
  file(READ "${SCRATCH}/arcs.txt" actual)
  file(READ "${GOLDEN_ARCS}" expected)
  string(REPLACE "\r\n" "\n" actual "${actual}")
  if(NOT actual STREQUAL expected)
    file(READ "${SCRATCH}/profile.txt" profile)
    message(FATAL_ERROR "Expected the arcs\n${expected}but call-graph found\n${actual}in gprof's output:\n${profile}")
  endif()
endfunction()

if(CHECK STREQUAL "plain")
  run_in_scratch("${stdout_file}" ${launch})
  expect_complete_report()
elseif(CHECK STREQUAL "arguments")
  run_in_scratch("${stdout_file}" ${launch} 9 --help "a b" -)
  expect_complete_report()
elseif(CHECK STREQUAL "closed-stdin")
  run_in_scratch("${stdout_file}" sh -c [[exec "$@" <&-]] sh ${launch})
  expect_complete_report()
elseif(CHECK STREQUAL "closed-stdout")
  run_in_scratch("${stdout_file}" sh -c [[exec "$@" >&-]] sh ${launch})
  expect_write_failure("Bad file descriptor")
elseif(CHECK STREQUAL "full-device")
  run_in_scratch(/dev/full ${launch})
  expect_write_failure("No space left on device")
elseif(CHECK MATCHES "^full-device-(line-buffered|unbuffered)$")
  if(EMULATOR)
    message("Skipped: stdbuf sets the buffering of this machine's programs, not of those run by ${EMULATOR}")
    return()
  endif()
  if(CMAKE_MATCH_1 STREQUAL "line-buffered")
    set(buffering -oL)
  else()
    set(buffering -o0)
  endif()
  run_in_scratch(/dev/full stdbuf ${buffering} ${launch})
  expect_write_failure("No space left on device")
elseif(CHECK STREQUAL "call-graph")
  run_in_scratch("${stdout_file}" ${launch})
  expect_complete_report()
  expect_call_graph()
else()
  message(FATAL_ERROR "Unknown check '${CHECK}'")
endif()

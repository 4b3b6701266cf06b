# run_report.cmake: runs racine as a user would, in a scratch folder of its
# own, and checks what it prints, its exit status and the profile it leaves.
#
#   cmake -DPROGRAM=racine -DCHECK=<check> -DGOLDEN=report.txt -DGPROF=gprof
#         -DSCRATCH=<folder> [-DEMULATOR=<launcher;args>] -P run_report.cmake
#
# Checks:
#   plain          the report equals GOLDEN byte for byte, status 0, nothing on
#                  standard error, gmon.out in the working directory
#   arguments      the same, with command-line arguments
#   closed-stdin   the same, with standard input closed
#   closed-stdout  standard output closed: status 1 and one line on standard error
#   full-device    standard output on /dev/full: status 1 and one line on standard error
#   call-graph     gprof reads gmon.out and its call graph holds exactly the
#                  expected calls between main and the routines
#
# EMULATOR, when given, is the command that runs PROGRAM (Wine for a Windows
# build). With LOW_32_BITS set, the call counts that gprof prints are compared
# on their low 32 bits only.
cmake_minimum_required(VERSION 3.25)

foreach(required IN ITEMS PROGRAM CHECK SCRATCH)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run_report.cmake needs -D${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(stdout_file "${SCRATCH}/stdout.txt")
set(launch ${EMULATOR} "${PROGRAM}")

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
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${GOLDEN}" "${stdout_file}"
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    file(READ "${stdout_file}" actual)
    message(FATAL_ERROR "The report differs from ${GOLDEN}; racine printed:\n${actual}")
  endif()
  if(NOT EXISTS "${SCRATCH}/gmon.out")
    message(FATAL_ERROR "racine left no gmon.out in its working directory ${SCRATCH}")
  endif()
endfunction()

# The run that just ended failed as a report that cannot be written should:
# status 1 and a single line on standard error that names the program.
function(expect_write_failure)
  if(NOT status STREQUAL "1")
    message(FATAL_ERROR "racine exited with '${status}' when its report could not be written, expected 1")
  endif()
  if(NOT stderr MATCHES "^racine: cannot write the report to standard output: [^\n]+\r?\n$")
    message(FATAL_ERROR "Expected one line on standard error naming the cause, got:\n'${stderr}'")
  endif()
endfunction()

# Runs gprof on the profile and returns its call graph as a list of blocks,
# one per function, each a list of lines.
function(read_call_graph out_blocks)
  run_in_scratch("${SCRATCH}/profile.txt" "${GPROF}" -b "${PROGRAM}" gmon.out)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "gprof could not read gmon.out (status '${status}'):\n${stderr}")
  endif()
  file(READ "${SCRATCH}/profile.txt" profile)
  string(FIND "${profile}" "Call graph" graph_start)
  if(graph_start EQUAL -1)
    message(FATAL_ERROR "gprof printed no call graph:\n${profile}")
  endif()
  string(SUBSTRING "${profile}" ${graph_start} -1 graph)
  # A list element per block; lines inside a block are kept apart by '|'.
  string(REPLACE ";" "," graph "${graph}")
  string(REGEX REPLACE "\r?\n" "|" graph "${graph}")
  string(REGEX REPLACE "\\|-+\\|" ";" blocks "${graph}")
  set(${out_blocks} "${blocks}" PARENT_SCOPE)
endfunction()

# A call count as compared: whole, or its low 32 bits with LOW_32_BITS.
function(comparable_count count out)
  if(LOW_32_BITS)
    math(EXPR count "${count} & 0xFFFFFFFF")
  endif()
  set(${out} "${count}" PARENT_SCOPE)
endfunction()

# In the block of `callee`, the callers and their counts, as a sorted list of
# "caller count/total", names without their parameter lists.
function(callers_of blocks callee out)
  set(number "[0-9]+")
  foreach(block IN LISTS blocks)
    if(block MATCHES "\\|\\[${number}\\][ 0-9.]+ (${number}) +${callee}[ (]")
      string(REPLACE "|" ";" lines "${block}")
      set(callers "")
      foreach(line IN LISTS lines)
        if(line MATCHES "^\\[")
          break()
        endif()
        if(line MATCHES "^ +[0-9.]+ +[0-9.]+ +(${number})/(${number}) +(.+) \\[${number}\\]$")
          comparable_count("${CMAKE_MATCH_1}" count)
          comparable_count("${CMAKE_MATCH_2}" total)
          string(REGEX REPLACE "\\([^()]*\\)$" "" caller "${CMAKE_MATCH_3}")
          list(APPEND callers "${caller} ${count}/${total}")
        endif()
      endforeach()
      list(SORT callers)
      set(${out} "${callers}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "gprof's call graph has no entry for ${callee}")
endfunction()

function(expect_callers blocks callee)
  callers_of("${blocks}" "${callee}" actual)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "Calls into ${callee}: expected '${expected}', gprof shows '${actual}'")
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
  expect_write_failure()
elseif(CHECK STREQUAL "full-device")
  run_in_scratch(/dev/full ${launch})
  expect_write_failure()
elseif(CHECK STREQUAL "call-graph")
  run_in_scratch("${stdout_file}" ${launch})
  expect_complete_report()
  read_call_graph(blocks)
  expect_callers("${blocks}" racineCarre "main 2/24" "racineCarreTab 6/24" "TriSpecial 16/24")
  expect_callers("${blocks}" racineCarreTab "main 2/2")
  expect_callers("${blocks}" TriSpecial "main 2/2")
else()
  message(FATAL_ERROR "Unknown check '${CHECK}'")
endif()

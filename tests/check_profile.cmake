# check_profile.cmake: runs the profile workflow's script on the real racine in
# a scratch folder and checks what it leaves there.
#
#   cmake -DCHECK=<check> -DRACINE=racine -DCALL_GRAPH=call-graph
#         -DFUNCTIONS=racine.functions -DGPROF=gprof
#         -DDOT=<dot or empty> -DCOMMITTED=docs/call-graph.svg -DGOLDEN_ARCS=arcs.txt
#         -DSCRATCH=<folder>
#         [-DMEND_GMON=mend-gmon] [-DEMULATOR=<launcher;args>] -P check_profile.cmake
#
# Checks:
#   picture-as-committed  the picture is drawn, and its graph (boxes, arrows and
#                         their labels) is the committed picture's; skipped
#                         without Graphviz
#   without-graphviz      with no dot, the .dot is written with every arc of
#                         GOLDEN_ARCS and its count, nothing is drawn, and the
#                         last line says what would draw it
cmake_minimum_required(VERSION 3.25)

if(CHECK STREQUAL "picture-as-committed" AND NOT DOT)
  message("Skipped: Graphviz's dot is not installed (Debian package graphviz)")
  return()
endif()

file(REMOVE_RECURSE "${SCRATCH}")
execute_process(
  COMMAND "${CMAKE_COMMAND}"
    "-DRACINE=${RACINE}" "-DCALL_GRAPH=${CALL_GRAPH}" "-DFUNCTIONS=${FUNCTIONS}" "-DGPROF=${GPROF}" "-DDOT=${DOT}"
    "-DMEND_GMON=${MEND_GMON}" "-DEMULATOR=${EMULATOR}" "-DFOLDER=${SCRATCH}"
    -P "${CMAKE_CURRENT_LIST_DIR}/../cmake/profile.cmake"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE messages
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The profile script failed (${status}):\n${messages}")
endif()
foreach(shown IN ITEMS "========== Test TriSpecial ==========" "TriSpecial -> racineCarre 16")
  string(FIND "${output}" "${shown}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "The profile script did not show \"${shown}\":\n${output}")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" messages "${messages}")
string(REGEX REPLACE ".*\n" "" last_line "${messages}")

# The graph that a picture drawn by dot shows, as a sorted list of its boxes
# and arrows, each with its title and its texts: "node main: main",
# "edge main->racineCarre: 2", ...
function(graph_of svg out)
  file(READ "${svg}" picture)
  string(REPLACE "&#45;" "-" picture "${picture}")
  string(REPLACE "&gt;" ">" picture "${picture}")
  string(REPLACE "&lt;" "<" picture "${picture}")
  string(REPLACE "&quot;" "\"" picture "${picture}")
  string(REPLACE "&amp;" "&" picture "${picture}")
  string(REPLACE ";" "," picture "${picture}")
  string(REPLACE "<g id=" ";" groups "${picture}")
  set(graph "")
  foreach(group IN LISTS groups)
    if(group MATCHES "^\"[a-z]+[0-9]+\" class=\"(node|edge)\">\n<title>([^<]*)</title>")
      set(item "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}:")
      string(REGEX MATCHALL "<text[^>]*>[^<]*</text>" texts "${group}")
      foreach(text IN LISTS texts)
        string(REGEX REPLACE "<text[^>]*>([^<]*)</text>" "\\1" text "${text}")
        string(APPEND item " ${text}")
      endforeach()
      list(APPEND graph "${item}")
    endif()
  endforeach()
  list(SORT graph)
  set(${out} "${graph}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "picture-as-committed")
  set(picture "${SCRATCH}/call-graph.svg")
  if(NOT last_line STREQUAL "racine's call graph is drawn in ${picture}")
    message(FATAL_ERROR "The last line does not say where the picture is:\n${last_line}")
  endif()
  graph_of("${picture}" drawn)
  graph_of("${COMMITTED}" committed)
  if(NOT drawn)
    message(FATAL_ERROR "${picture} shows no graph")
  endif()
  if(NOT drawn STREQUAL committed)
    string(REPLACE ";" "\n  " drawn "${drawn}")
    string(REPLACE ";" "\n  " committed "${committed}")
    message(FATAL_ERROR "${COMMITTED} no longer shows racine's call graph; remake it with "
      "`cmake --workflow --preset run` and copy build/run/call-graph.svg there.\n"
      "A run draws:\n  ${drawn}\nThe committed picture shows:\n  ${committed}")
  endif()
elseif(CHECK STREQUAL "without-graphviz")
  if(EXISTS "${SCRATCH}/call-graph.svg")
    message(FATAL_ERROR "A picture was drawn without Graphviz")
  endif()
  file(READ "${SCRATCH}/call-graph.dot" dot)
  file(STRINGS "${GOLDEN_ARCS}" arcs)
  foreach(arc IN LISTS arcs)
    string(REGEX REPLACE "^(.*) -> (.*) (.*)$" "\"\\1\" -> \"\\2\" [label=\"\\3\"" drawn_arc "${arc}")
    string(FIND "${dot}" "${drawn_arc}" found)
    if(found LESS 0)
      message(FATAL_ERROR "${SCRATCH}/call-graph.dot lacks the arc ${arc}:\n${dot}")
    endif()
  endforeach()
  if(NOT last_line MATCHES "^Graphviz's dot \\(Debian package graphviz\\) would draw .*/call-graph.dot")
    message(FATAL_ERROR "The last line does not say what would draw the picture:\n${last_line}")
  endif()
else()
  message(FATAL_ERROR "Unknown check '${CHECK}'")
endif()

# check_readme.cmake: the report that the README shows its readers is the
# report that racine prints, byte for byte, and the README says the call graph
# with the counts of the golden arcs, in the picture's text and in its prose.
# The packages that its line of `apt-get install` installs, before its two
# commands, are those that CI installs for them (.ci/run --packages run
# default).
#
#   cmake -DREADME=README.md -DGOLDEN=report.txt -DGOLDEN_ARCS=arcs.txt -DCI=.ci/run
#         -P check_readme.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/call_graph_sentence.cmake")

file(READ "${README}" readme)
file(READ "${GOLDEN}" report)
# The block of text that follows the line "The report:".
if(NOT readme MATCHES "\nThe report:\n\n```\n(.*)")
  message(FATAL_ERROR "${README} has no block of text after \"The report:\"")
endif()
string(FIND "${CMAKE_MATCH_1}" "```\n" block_end)
string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${block_end} shown)
if(NOT shown STREQUAL report)
  message(FATAL_ERROR "The report in ${README}:\n${shown}\nis not the one racine prints (${GOLDEN}):\n${report}")
endif()

# Markdown folds its lines: the sentences are looked for with each run of
# blanks and line ends read as one blank.
string(REGEX REPLACE "[ \n]+" " " prose "${readme}")
racine_call_graph_sentence("${GOLDEN_ARCS}" "" plain)
racine_call_graph_sentence("${GOLDEN_ARCS}" "`" quoted)
foreach(expected IN ITEMS "![racine's call graph: ${plain}](docs/call-graph.svg)"
    "In gprof's call graph, ${quoted}")
  string(FIND "${prose}" "${expected}" found)
  if(found LESS 0)
    message(FATAL_ERROR "${README} does not say, as the golden arcs ${GOLDEN_ARCS} do:\n${expected}")
  endif()
endforeach()

# The line just before the two commands, which CI's list of the packages of
# its stages run and default must match, each package once, in any order.
if(NOT readme MATCHES "\n[^\n]*apt-get install -y ([^'\n]*)'\ncmake --workflow --preset run ")
  message(FATAL_ERROR "${README} has no line of apt-get install before its command of the run workflow")
endif()
string(REPLACE " " ";" readme_packages "${CMAKE_MATCH_1}")
list(SORT readme_packages)
execute_process(COMMAND bash "${CI}" --packages run default
  OUTPUT_VARIABLE ci_packages RESULT_VARIABLE status)
string(STRIP "${ci_packages}" ci_packages)
string(REPLACE "\n" ";" ci_packages "${ci_packages}")
list(SORT ci_packages)
if(NOT status EQUAL 0 OR NOT readme_packages STREQUAL ci_packages)
  message(FATAL_ERROR "${README}'s apt-get install line installs ${readme_packages}, "
    "where CI installs ${ci_packages} for its run and default stages (status ${status})")
endif()

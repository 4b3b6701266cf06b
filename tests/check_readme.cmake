# check_readme.cmake: the report that the README shows its readers is the
# report that racine prints, byte for byte.
#
#   cmake -DREADME=README.md -DGOLDEN=report.txt -P check_readme.cmake
cmake_minimum_required(VERSION 3.25)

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

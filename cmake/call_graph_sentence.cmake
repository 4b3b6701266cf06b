# call_graph_sentence.cmake: the sentence in which racine's README and manual
# page say its call graph, with the counts of the golden arcs (tests/golden/
# call-graph-arcs.txt, one "caller -> callee count" a line), the one source
# of those counts.

# Sets `variable` to the sentence, each function's name between `quote`s:
#   main calls racineCarre, racineCarreTab and TriSpecial twice each;
#   racineCarreTab calls racineCarre 6 times and TriSpecial calls it 16
#   times, 24 calls of racineCarre in all.
# Each count is said as "once", "twice" or "N times". Stops when the arcs no
# longer fit the sentence (an arc that it names missing, main calling the
# routines a different number of times each), which is then to be rewritten.
function(racine_call_graph_sentence arcs quote variable)
  file(STRINGS "${arcs}" lines)
  set(total 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([A-Za-z_]+) -> ([A-Za-z_]+) ([0-9]+)$")
      message(FATAL_ERROR "${arcs}: not an arc: '${line}'")
    endif()
    if(CMAKE_MATCH_2 STREQUAL "racineCarre")
      math(EXPR total "${total} + ${CMAKE_MATCH_3}")
    endif()
    set(arc "${CMAKE_MATCH_1}_${CMAKE_MATCH_2}")
    string(REGEX REPLACE "^1$" "once" ${arc} "${CMAKE_MATCH_3}")
    string(REGEX REPLACE "^2$" "twice" ${arc} "${${arc}}")
    string(REGEX REPLACE "^([0-9]+)$" "\\1 times" ${arc} "${${arc}}")
  endforeach()
  if(NOT racineCarreTab_racineCarre OR NOT TriSpecial_racineCarre OR NOT main_racineCarre
      OR NOT main_racineCarre STREQUAL main_racineCarreTab OR NOT main_racineCarre STREQUAL main_TriSpecial)
    message(FATAL_ERROR "${arcs} no longer fits the sentence of racine's call graph, which is to be rewritten")
  endif()
  set(q "${quote}")
  string(CONCAT sentence
    "${q}main${q} calls ${q}racineCarre${q}, ${q}racineCarreTab${q} and ${q}TriSpecial${q} ${main_racineCarre} each; "
    "${q}racineCarreTab${q} calls ${q}racineCarre${q} ${racineCarreTab_racineCarre} and "
    "${q}TriSpecial${q} calls it ${TriSpecial_racineCarre}, ${total} calls of ${q}racineCarre${q} in all.")
  set(${variable} "${sentence}" PARENT_SCOPE)
endfunction()

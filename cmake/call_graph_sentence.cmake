# call_graph_sentence.cmake: the sentence that racine's README and manual page
# say its call graph with, made from the golden arcs (tests/golden/
# call-graph-arcs.txt, one "caller -> callee count" a line), which are the one
# source of those counts.

# Sets `variable` to the sentence, each function's name between `quote`s:
#   main calls racineCarre, racineCarreTab and TriSpecial twice each;
#   racineCarreTab calls racineCarre 6 times and TriSpecial calls it 16
#   times, 24 calls of racineCarre in all.
# Stops when the arcs no longer fit the sentence (main calling the routines a
# different number of times each, a routine missing), which is then to be
# rewritten.
function(racine_call_graph_sentence arcs quote variable)
  file(STRINGS "${arcs}" lines)
  set(total 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([A-Za-z_]+) -> ([A-Za-z_]+) ([0-9]+)$")
      message(FATAL_ERROR "${arcs}: not an arc: '${line}'")
    endif()
    set("calls_${CMAKE_MATCH_1}_${CMAKE_MATCH_2}" ${CMAKE_MATCH_3})
    if(CMAKE_MATCH_2 STREQUAL "racineCarre")
      math(EXPR total "${total} + ${CMAKE_MATCH_3}")
    endif()
  endforeach()
  foreach(arc IN ITEMS main_racineCarre main_racineCarreTab main_TriSpecial
      racineCarreTab_racineCarre TriSpecial_racineCarre)
    if(NOT DEFINED calls_${arc})
      message(FATAL_ERROR "${arcs} has no arc ${arc}: the call graph's sentence is to be rewritten")
    endif()
  endforeach()
  if(NOT calls_main_racineCarre EQUAL calls_main_racineCarreTab
      OR NOT calls_main_racineCarre EQUAL calls_main_TriSpecial)
    message(FATAL_ERROR "In ${arcs}, main no longer calls each routine as often: "
      "the call graph's sentence is to be rewritten")
  endif()
  set(times_words "once" "twice")
  if(calls_main_racineCarre GREATER 0 AND calls_main_racineCarre LESS 3)
    math(EXPR word_index "${calls_main_racineCarre} - 1")
    list(GET times_words ${word_index} main_times)
  else()
    set(main_times "${calls_main_racineCarre} times")
  endif()
  set(q "${quote}")
  string(CONCAT sentence
    "${q}main${q} calls ${q}racineCarre${q}, ${q}racineCarreTab${q} and ${q}TriSpecial${q} ${main_times} each; "
    "${q}racineCarreTab${q} calls ${q}racineCarre${q} ${calls_racineCarreTab_racineCarre} times and "
    "${q}TriSpecial${q} calls it ${calls_TriSpecial_racineCarre} times, "
    "${total} calls of ${q}racineCarre${q} in all.")
  set(${variable} "${sentence}" PARENT_SCOPE)
endfunction()

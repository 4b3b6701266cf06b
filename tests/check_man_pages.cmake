# check_man_pages.cmake: the manual pages are clean under mandoc's lint and,
# where man-db is installed, under man's own warnings, and name no absolute
# path, which an install under another prefix would make wrong. Each has the
# sections of a manual page, and those that its program asks for; racine(1)
# sends its reader to every companion's page, and each companion's page to
# racine(1). With PROGRAMS, each option that a program's --help lists is one
# that its page describes.
#
#   cmake -DPAGES=<page;page> -DMANDOC=mandoc [-DMAN=man]
#         [-DPROGRAMS=<name=program;name=program>] -P check_man_pages.cmake
#
# A program of PROGRAMS is described by the page NAME.1 of PAGES.
cmake_minimum_required(VERSION 3.25)

# The sections of every page, then those of racine's, which says where it
# leaves its profile and what it does in a folder that it cannot write, and
# of each companion's, which takes options.
set(sections_of_every_page NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO")
set(sections_of_racine FILES NOTES)
set(sections_of_a_companion OPTIONS)
set(names "")
foreach(page IN LISTS PAGES)
  get_filename_component(name "${page}" NAME_WE)
  list(APPEND names "${name}")
endforeach()
foreach(page IN LISTS PAGES)
  get_filename_component(name "${page}" NAME_WE)
  file(STRINGS "${page}" headings REGEX "^\\.SH ")
  list(TRANSFORM headings REPLACE "^\\.SH \"?([^\"]*)\"?$" "\\1")
  if(name STREQUAL "racine")
    set(own_sections ${sections_of_racine})
    set(referred ${names})
    list(REMOVE_ITEM referred racine)
  else()
    set(own_sections ${sections_of_a_companion})
    set(referred racine)
  endif()
  foreach(section IN LISTS sections_of_every_page own_sections)
    if(NOT section IN_LIST headings)
      message(FATAL_ERROR "${page} has no ${section} section")
    endif()
  endforeach()
  # The section's lines of references, ".BR name (1)", up to the next section.
  file(READ "${page}" text)
  string(REGEX MATCH "\n\\.SH \"?SEE ALSO\"?\n([^.]|\\.[^S]|\\.S[^H])*" see_also "${text}")
  string(REPLACE "\\-" "-" see_also "${see_also}")
  foreach(other IN LISTS referred)
    if(NOT see_also MATCHES "\n\\.BR ${other} \\(1\\)")
      message(FATAL_ERROR "${page} does not name ${other}(1) among its SEE ALSO")
    endif()
  endforeach()
endforeach()

if(NOT MANDOC)
  message("Skipped: mandoc is not installed (Debian package mandoc)")
  return()
endif()
foreach(page IN LISTS PAGES)
  file(STRINGS "${page}" absolute_paths REGEX "(^|[ \"'(])/[A-Za-z]")
  if(absolute_paths)
    message(FATAL_ERROR "${page} names an absolute path:\n${absolute_paths}")
  endif()
  execute_process(COMMAND "${MANDOC}" -T lint -W warning "${page}"
    OUTPUT_VARIABLE findings ERROR_VARIABLE findings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT findings STREQUAL "")
    message(FATAL_ERROR "mandoc -T lint finds fault with ${page}:\n${findings}")
  endif()
  if(MAN)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 MANWIDTH=80
      "${MAN}" --warnings -E UTF-8 -l "${page}"
      OUTPUT_QUIET ERROR_VARIABLE findings RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT findings STREQUAL "")
      message(FATAL_ERROR "man --warnings finds fault with ${page}:\n${findings}")
    endif()
  endif()
endforeach()

# The options of --help are the words that start its lines' option column,
# "  -n, --node-threshold PCT": each is in the page, its dashes escaped.
foreach(entry IN LISTS PROGRAMS)
  string(REGEX REPLACE "=.*" "" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" program "${entry}")
  set(own_page ${PAGES})
  list(FILTER own_page INCLUDE REGEX "/${name}\\.1$")
  execute_process(COMMAND "${program}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT own_page)
    message(FATAL_ERROR "${name} --help failed (${status}), or no page of PAGES is ${name}.1")
  endif()
  file(READ "${own_page}" page)
  string(REGEX MATCHALL "\n  (-[A-Za-z], )?--?[A-Za-z-]*" options "${help}")
  foreach(option IN LISTS options)
    string(REGEX REPLACE "^\n  " "" option "${option}")
    string(REPLACE ", " ";" option "${option}")
    foreach(word IN LISTS option)
      string(REPLACE "-" "\\-" escaped "${word}")
      string(FIND "${page}" "${escaped}" found)
      if(found LESS 0)
        message(FATAL_ERROR "${name} --help lists ${word}, which ${name}(1) does not describe")
      endif()
    endforeach()
  endforeach()
endforeach()

# check_man_pages.cmake: the manual pages are clean under mandoc's lint and,
# where man-db is installed, under man's own warnings, and name no absolute
# path, which an install under another prefix would make wrong.
#
#   cmake -DPAGES=<page;page> -DMANDOC=mandoc [-DMAN=man] -P check_man_pages.cmake
cmake_minimum_required(VERSION 3.25)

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

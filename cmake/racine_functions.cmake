# racine_functions.cmake: lists racine's own functions, from the symbols that
# the object file of src/main.cpp defines, for call-graph --functions to draw.
#
#   cmake -DNM=nm -DOBJECT=main.cpp.o -DHEADER=src/racine.h -DOUTPUT=racine.functions
#         -P racine_functions.cmake
#
# OUTPUT's first line is "program racine"; then each function is a line
# "routine NAME" or "helper NAME": main and the routines that HEADER
# declares, in its order, then the helpers, whatever else the object
# defines, sorted. A function is one of the object's defined
# text symbols (nm's type T), named without its parameter list. An inline
# function from a library header is not racine's: Linux's nm lists it as
# weak, MinGW-w64's as defined, but in a COMDAT section ".text$NAME" of its
# own, which nm lists too (NAME lacks the leading underscore that i686
# Windows gives every symbol). OUTPUT is rewritten only when its list changes.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/require_definitions.cmake")
require_definitions(NM OBJECT HEADER OUTPUT)

# The lines of nm's listing of OBJECT, with the given options, in the order
# of the object's symbol table.
function(symbols_of out)
  execute_process(COMMAND "${NM}" -p ${ARGN} "${OBJECT}"
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not list the symbols of ${OBJECT} (${status}):\n${errors}")
  endif()
  string(REGEX REPLACE "\n$" "" listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

symbols_of(mangled)
symbols_of(demangled -C)
list(LENGTH mangled count)
list(LENGTH demangled demangled_count)
if(NOT count EQUAL demangled_count)
  message(FATAL_ERROR "${NM} lists ${count} symbols of ${OBJECT}, but ${demangled_count} demangled")
endif()

# nm's line: an address (none for an undefined symbol), the type, the name.
set(symbol_line "^[0-9A-Fa-f]* *([^ ]) (.*)$")
set(comdat_sections "")
foreach(line IN LISTS mangled)
  if(line MATCHES "${symbol_line}" AND CMAKE_MATCH_2 MATCHES "^\\.text\\$(.+)$")
    list(APPEND comdat_sections "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(functions "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET mangled ${i} line)
  if(NOT line MATCHES "${symbol_line}" OR NOT CMAKE_MATCH_1 STREQUAL "T")
    continue()
  endif()
  set(symbol "${CMAKE_MATCH_2}")
  # (string(REGEX REPLACE "^_") would take every leading underscore.)
  string(SUBSTRING "${symbol}" 1 -1 unprefixed)
  if(symbol IN_LIST comdat_sections OR unprefixed IN_LIST comdat_sections)
    continue()
  endif()
  list(GET demangled ${i} line)
  if(line MATCHES "${symbol_line}")
    string(REGEX REPLACE "\\(.*" "" name "${CMAKE_MATCH_2}")
    list(APPEND functions "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES functions)
if(NOT "main" IN_LIST functions)
  message(FATAL_ERROR "${NM} lists no main among the functions that ${OBJECT} defines: ${functions}")
endif()

# The routines: the names that the header declares as functions.
file(READ "${HEADER}" header)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(" declared "${header}")
list(TRANSFORM declared REPLACE "\\($" "")
set(routines main)
foreach(name IN LISTS declared)
  if(name IN_LIST functions)
    list(APPEND routines "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES routines)
set(helpers ${functions})
list(REMOVE_ITEM helpers ${routines})
list(SORT helpers)

set(text "program racine\n")
foreach(name IN LISTS routines)
  string(APPEND text "routine ${name}\n")
endforeach()
foreach(name IN LISTS helpers)
  string(APPEND text "helper ${name}\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${text}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

# check_imports.cmake: a Windows executable that runs with nothing beside it
# imports exactly KERNEL32.dll and msvcrt.dll, the two DLLs that every Windows
# machine has and that the README promises, and no other.
#
#   cmake -DPROGRAM=racine.exe -DOBJDUMP=x86_64-w64-mingw32-objdump -DFORMAT=pei-x86-64
#         -P check_imports.cmake
#
# FORMAT is objdump's name of the executable's format: pei-x86-64 for 64-bit
# Windows, pei-i386 for 32-bit. Windows finds DLLs whatever the case of their
# names, so the names are compared in lower case.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/require_definitions.cmake")
require_definitions(PROGRAM OBJDUMP FORMAT)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
if(NOT headers MATCHES "file format ${FORMAT}\n")
  message(FATAL_ERROR "${PROGRAM} is not a ${FORMAT} executable")
endif()
if(NOT headers MATCHES "Subsystem[ \t]+0+3[ \t]")
  message(FATAL_ERROR "${PROGRAM} is not a console program")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "^DLL Name: " "")
list(TRANSFORM imports TOLOWER)
list(SORT imports)
list(JOIN imports " " imported)
if(NOT imported STREQUAL "kernel32.dll msvcrt.dll")
  message(FATAL_ERROR "${PROGRAM} imports '${imported}', not exactly kernel32.dll and msvcrt.dll")
endif()
message(STATUS "${PROGRAM} imports ${imported}")

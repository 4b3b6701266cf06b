# check_imports.cmake: a Windows executable that runs with nothing beside it
# imports only the system's DLLs.
#
#   cmake -DPROGRAM=racine.exe -DOBJDUMP=x86_64-w64-mingw32-objdump -DFORMAT=pei-x86-64
#         -P check_imports.cmake
#
# FORMAT is objdump's name of the executable's format: pei-x86-64 for 64-bit
# Windows, pei-i386 for 32-bit.
cmake_minimum_required(VERSION 3.25)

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
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all, which no Windows program does")
endif()
foreach(import IN LISTS imports)
  string(REGEX REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    message(FATAL_ERROR "${PROGRAM} imports ${dll}, which a Windows machine does not have")
  endif()
  message(STATUS "imports ${dll}")
endforeach()

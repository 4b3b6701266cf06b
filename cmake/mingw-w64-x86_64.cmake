# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain, whose
# programs run here under Wine unless CMAKE_CROSSCOMPILING_EMULATOR names
# another emulator.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix-threads variant: GoogleTest does not compile with the win32 one.
# (GoogleTest also builds C, hence both compilers.)
find_program(RACINE_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(RACINE_MINGW_C x86_64-w64-mingw32-gcc-posix)
if(NOT RACINE_MINGW_CXX OR NOT RACINE_MINGW_C)
  message(FATAL_ERROR
    "The Windows build needs MinGW-w64's x86_64-w64-mingw32-g++-posix and -gcc-posix: "
    "install Debian's g++-mingw-w64-x86-64-posix package.")
endif()
set(CMAKE_CXX_COMPILER "${RACINE_MINGW_CXX}")
set(CMAKE_C_COMPILER "${RACINE_MINGW_C}")
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(RACINE_GPROF x86_64-w64-mingw32-gprof CACHE STRING "gprof for the Windows executables")
set(RACINE_OBJDUMP x86_64-w64-mingw32-objdump CACHE STRING "objdump for the Windows executables")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()

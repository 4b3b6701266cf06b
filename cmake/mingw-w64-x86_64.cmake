# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain; the
# executables run here under Wine, in a Wine prefix of the build folder's own.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix-threads variant: GoogleTest does not compile with the win32 one.
# (GoogleTest also builds C, hence both compilers.)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(RACINE_GPROF x86_64-w64-mingw32-gprof CACHE STRING "gprof for the Windows executables")
set(RACINE_OBJDUMP x86_64-w64-mingw32-objdump CACHE STRING "objdump for the Windows executables")

# Every Windows executable, tests included, runs through Wine, quietly and in
# the build folder's prefix rather than the user's. The plain env execs Wine
# with the file descriptors it was given, closed ones included.
set(RACINE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
set(CMAKE_CROSSCOMPILING_EMULATOR "env;WINEDEBUG=-all;WINEPREFIX=${RACINE_WINE_PREFIX};wine")

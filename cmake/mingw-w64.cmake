# Cross build for Windows with Debian's MinGW-w64 toolchains, 64-bit by
# default or 32-bit with -DRACINE_TARGET=i686-w64-mingw32. The programs run
# here under Wine unless CMAKE_CROSSCOMPILING_EMULATOR names another emulator.

# CMake reads this file again for each try-compile, which sees only the
# variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RACINE_TARGET)

set(RACINE_TARGET x86_64-w64-mingw32 CACHE STRING "The target's triple: x86_64-w64-mingw32 or i686-w64-mingw32")
if(RACINE_TARGET STREQUAL "x86_64-w64-mingw32")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(mingw_package g++-mingw-w64-x86-64-posix)
elseif(RACINE_TARGET STREQUAL "i686-w64-mingw32")
  set(CMAKE_SYSTEM_PROCESSOR x86)
  set(mingw_package g++-mingw-w64-i686-posix)
else()
  message(FATAL_ERROR
    "The Windows build needs RACINE_TARGET set to x86_64-w64-mingw32 or i686-w64-mingw32 "
    "(got '${RACINE_TARGET}').")
endif()
set(CMAKE_SYSTEM_NAME Windows)

# The posix-threads variant: GoogleTest does not compile with the win32 one.
# (GoogleTest also builds C, hence both compilers.)
find_program(RACINE_MINGW_CXX "${RACINE_TARGET}-g++-posix")
find_program(RACINE_MINGW_C "${RACINE_TARGET}-gcc-posix")
if(NOT RACINE_MINGW_CXX OR NOT RACINE_MINGW_C)
  message(FATAL_ERROR
    "The Windows build needs MinGW-w64's ${RACINE_TARGET}-g++-posix and -gcc-posix: "
    "install Debian's ${mingw_package} package.")
endif()
set(CMAKE_CXX_COMPILER "${RACINE_MINGW_CXX}")
set(CMAKE_C_COMPILER "${RACINE_MINGW_C}")
set(CMAKE_RC_COMPILER "${RACINE_TARGET}-windres")

set(CMAKE_FIND_ROOT_PATH "/usr/${RACINE_TARGET}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(RACINE_GPROF "${RACINE_TARGET}-gprof" CACHE STRING "gprof for the Windows executables")
set(RACINE_OBJDUMP "${RACINE_TARGET}-objdump" CACHE STRING "objdump for the Windows executables")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()

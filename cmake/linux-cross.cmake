# Cross build for Linux on another processor with Debian's cross compilers,
# the target chosen by its triple:
#
#   cmake -DRACINE_TARGET=aarch64-linux-gnu --toolchain cmake/linux-cross.cmake ...
#
# for aarch64-linux-gnu, arm-linux-gnueabihf, s390x-linux-gnu or i686-linux-gnu.
# The target's programs run here through the target's own dynamic loader
# with the target's libraries, under Debian's qemu-user where this machine
# cannot run them itself (it can i686 ones on x86-64);
# CMAKE_CROSSCOMPILING_EMULATOR, when set, names another way.

# CMake reads this file again for each try-compile, which sees only the
# variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RACINE_TARGET)

set(RACINE_TARGET "" CACHE STRING "The target's triple, such as aarch64-linux-gnu")
set(processors aarch64-linux-gnu=aarch64 arm-linux-gnueabihf=arm s390x-linux-gnu=s390x i686-linux-gnu=i686)
set(qemu_names aarch64-linux-gnu=aarch64 arm-linux-gnueabihf=arm s390x-linux-gnu=s390x i686-linux-gnu=i386)
list(FILTER processors INCLUDE REGEX "^${RACINE_TARGET}=")
list(FILTER qemu_names INCLUDE REGEX "^${RACINE_TARGET}=")
if(NOT RACINE_TARGET OR NOT processors)
  message(FATAL_ERROR
    "The Linux cross build needs RACINE_TARGET set to aarch64-linux-gnu, arm-linux-gnueabihf, "
    "s390x-linux-gnu or i686-linux-gnu (got '${RACINE_TARGET}').")
endif()
string(REGEX REPLACE "^[^=]*=" "" processor "${processors}")
string(REGEX REPLACE "^[^=]*=" "" qemu_name "${qemu_names}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR "${processor}")

# GoogleTest also builds C, hence both compilers.
find_program(RACINE_CROSS_CXX "${RACINE_TARGET}-g++")
find_program(RACINE_CROSS_C "${RACINE_TARGET}-gcc")
if(NOT RACINE_CROSS_CXX OR NOT RACINE_CROSS_C)
  message(FATAL_ERROR
    "The ${RACINE_TARGET} build needs ${RACINE_TARGET}-g++ and -gcc: "
    "install Debian's g++-${RACINE_TARGET} package.")
endif()
set(CMAKE_CXX_COMPILER "${RACINE_CROSS_CXX}")
set(CMAKE_C_COMPILER "${RACINE_CROSS_C}")

# The target's libraries, where Debian's cross packages put them.
set(target_root "/usr/${RACINE_TARGET}")
set(CMAKE_FIND_ROOT_PATH "${target_root}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's binutils read its programs and profiles.
find_program(RACINE_CROSS_GPROF "${RACINE_TARGET}-gprof")
if(NOT RACINE_CROSS_GPROF)
  message(FATAL_ERROR
    "The ${RACINE_TARGET} build reads its profiles with ${RACINE_TARGET}-gprof: "
    "install Debian's binutils-${RACINE_TARGET} package.")
endif()
set(RACINE_GPROF "${RACINE_CROSS_GPROF}" CACHE STRING "gprof for the target's executables")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  # The target's programs start through the loader of its C library, which
  # finds the target's libraries. qemu-user 7.2, left to load the loader
  # itself (its -L), hangs the child of an aarch64 program's fork; started
  # as the program, the loader has no such trouble.
  file(GLOB loader "${target_root}/lib/ld*.so.[0-9]")
  list(LENGTH loader loaders)
  if(NOT loaders EQUAL 1)
    message(FATAL_ERROR
      "The ${RACINE_TARGET} build found no single loader of the target's C library in "
      "${target_root}/lib (${loader}): install Debian's g++-${RACINE_TARGET} package.")
  endif()
  set(start_with_loader "${loader}" --library-path "${target_root}/lib")
  # An x86-64 machine runs i686 programs itself, where its kernel allows.
  if(RACINE_TARGET STREQUAL "i686-linux-gnu" AND CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "x86_64")
    execute_process(COMMAND "${loader}" --version
      RESULT_VARIABLE loader_status OUTPUT_QUIET ERROR_QUIET)
    if(loader_status EQUAL 0)
      set(CMAKE_CROSSCOMPILING_EMULATOR ${start_with_loader})
    endif()
  endif()
endif()
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(RACINE_QEMU "qemu-${qemu_name}")
  if(NOT RACINE_QEMU)
    message(FATAL_ERROR
      "The ${RACINE_TARGET} build runs its programs and tests under qemu-${qemu_name}: "
      "install Debian's qemu-user package.")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${RACINE_QEMU}" ${start_with_loader})
endif()

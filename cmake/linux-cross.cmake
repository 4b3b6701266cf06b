# Cross build for Linux on another processor with Debian's cross compilers,
# the target chosen by its triple:
#
#   cmake -DRACINE_TARGET=aarch64-linux-gnu --toolchain cmake/linux-cross.cmake ...
#
# for any triple of cmake/linux-targets.txt, the list of the machines that
# racine is built for. The target's programs run here through the target's
# own dynamic loader with the target's libraries, under Debian's qemu-user
# where this machine cannot run them itself (it can i686 ones on x86-64);
# CMAKE_CROSSCOMPILING_EMULATOR, when set, names another way.

# CMake reads this file again for each try-compile, which sees only the
# variables listed here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RACINE_TARGET RACINE_TARGET_LOADER)

set(RACINE_TARGET "" CACHE STRING "The target's triple, such as aarch64-linux-gnu")

# The target's line of the list: its triple's processor and its qemu.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/linux-targets.txt" targets REGEX "^[^#]")
set(triples "")
set(qemu_name "")
foreach(target IN LISTS targets)
  if(NOT target MATCHES "^[^ ]+ +([^ ]+) +[^ ]+ +([^ ]+) ")
    message(FATAL_ERROR "${CMAKE_CURRENT_LIST_DIR}/linux-targets.txt: a line is not NAME TRIPLE ARCHITECTURE QEMU PACKAGED DESCRIPTION: ${target}")
  endif()
  list(APPEND triples "${CMAKE_MATCH_1}")
  if(CMAKE_MATCH_1 STREQUAL RACINE_TARGET)
    set(qemu_name "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(NOT qemu_name)
  list(JOIN triples ", " triples)
  message(FATAL_ERROR
    "The Linux cross build needs RACINE_TARGET set to one of ${triples} (got '${RACINE_TARGET}').")
endif()
string(REGEX REPLACE "-.*" "" processor "${RACINE_TARGET}")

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

# Sets `variable` to the program interpreter (PT_INTERP) of a program that the
# target's compiler links, as the target's readelf reads it; stops, naming
# the package to install, when there is none.
function(racine_target_loader variable)
  set(probe "${CMAKE_BINARY_DIR}/CMakeFiles/racine-loader-probe")
  file(WRITE "${probe}.c" "int main(void) { return 0; }\n")
  find_program(RACINE_CROSS_READELF "${RACINE_TARGET}-readelf")
  execute_process(COMMAND "${RACINE_CROSS_C}" "${probe}.c" -o "${probe}" ERROR_VARIABLE errors)
  execute_process(COMMAND "${RACINE_CROSS_READELF}" --program-headers "${probe}"
    OUTPUT_VARIABLE headers ERROR_VARIABLE read_errors)
  if(NOT headers MATCHES "\\[Requesting program interpreter: (/[^]]+)\\]")
    message(FATAL_ERROR
      "The ${RACINE_TARGET} build found no dynamic loader in a program that ${RACINE_CROSS_C} "
      "linked (${errors}${read_errors}): install Debian's g++-${RACINE_TARGET} and "
      "binutils-${RACINE_TARGET} packages.")
  endif()
  if(NOT EXISTS "${target_root}${CMAKE_MATCH_1}")
    message(FATAL_ERROR
      "The ${RACINE_TARGET} build's programs ask for the loader ${CMAKE_MATCH_1}, which is not "
      "in ${target_root}: install Debian's g++-${RACINE_TARGET} package.")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  # The target's programs start through the loader of its C library, which
  # finds the target's libraries. qemu-user 7.2, left to load the loader
  # itself (its -L), hangs the child of an aarch64 program's fork; started
  # as the program, the loader has no such trouble. The loader is the one
  # that the target's programs ask for (their PT_INTERP), found in a small
  # program linked here, since its name follows no pattern across targets.
  if(NOT RACINE_TARGET_LOADER)
    racine_target_loader(interpreter)
    set(RACINE_TARGET_LOADER "${target_root}${interpreter}" CACHE FILEPATH
      "The dynamic loader of the target's C library, on this machine")
  endif()
  set(loader "${RACINE_TARGET_LOADER}")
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

# check_configure.cmake: what a newcomer meets who builds the sources as the
# README says, each check in a scratch build of its own: a plain build
# without GoogleTest says that the tests are off, and still builds and
# installs racine, which runs with its report and the exact counts of its
# profile; a preset whose tools are missing stops at configure, and names the
# Debian package to install.
#
#   cmake -DCHECK=<check> -DSOURCE=<the sources> -DSCRATCH=<folder> -DNINJA=ninja
#         [-DPROGRAM=<racine under the prefix> -DCALL_GRAPH=<call-graph under it>
#          -DGPROF=gprof -DGOLDEN=report.txt -DGOLDEN_ARCS=arcs.txt] -P check_configure.cmake
#
# Checks:
#   plain-without-googletest      `cmake -S . -B build` without GoogleTest says
#                                 that the tests are off, builds, installs, and
#                                 the installed racine passes the call-graph
#                                 check of run_report.cmake (PROGRAM and
#                                 CALL_GRAPH name the installed programs)
#   default-without-googletest    the default preset stops, naming libgtest-dev
#   cross-without-compiler        the cross-aarch64 preset, finding no program,
#                                 names g++-aarch64-linux-gnu
#   windows-without-mingw         the windows preset, finding no program, names
#                                 g++-mingw-w64-x86-64-posix
#   windows-without-wine          the windows preset without Wine names wine
#                                 and wine64
#   windows-i686-without-wine32   the windows-i686 preset under a Wine that
#                                 boots its prefix but, without wine32, runs a
#                                 32-bit program silently with status 0, names
#                                 wine32
#   windows-wine-failing-boot     the windows preset under a Wine whose boot
#                                 fails, as under load, says what Wine said and
#                                 leaves no half-made prefix for later runs
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/require_definitions.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run_command.cmake")
require_definitions(CHECK SOURCE SCRATCH NINJA)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(build "${SCRATCH}/build")

# Stops unless cmake, configuring the sources with the given arguments into
# the scratch build, stops at configure and names `named`.
function(expect_configure_failure named)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" ${ARGN}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  string(REPLACE ";" " " arguments "${ARGN}")
  if(status EQUAL 0)
    message(FATAL_ERROR "cmake ${arguments} configured, where it should have stopped")
  endif()
  # CMake folds its messages' lines.
  string(REGEX REPLACE "[ \n]+" " " folded "${output}")
  string(FIND "${folded}" "${named}" found)
  if(found LESS 0)
    message(FATAL_ERROR "cmake ${arguments} stopped without naming ${named}:\n${output}")
  endif()
endfunction()

# Writes the shell script `name` in the scratch folder, which stands in for
# Wine, doing `commands`; sets `stand_in` in the caller to its path.
function(write_stand_in name commands)
  set(script "${SCRATCH}/${name}")
  file(WRITE "${script}" "#!/bin/sh\n${commands}\n")
  file(CHMOD "${script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(stand_in "${script}" PARENT_SCOPE)
endfunction()

# What makes a configure find no program but the ones it is given.
set(no_programs -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF
  "-DCMAKE_MAKE_PROGRAM=${NINJA}")

if(CHECK STREQUAL "plain-without-googletest")
  run_command("${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" -G Ninja "-DCMAKE_MAKE_PROGRAM=${NINJA}"
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
  set(tests_off "racine: the tests are off: GoogleTest was not found (install Debian's libgtest-dev package to build them).")
  string(FIND "${errors}" "${tests_off}\n" found)
  if(found LESS 0)
    message(FATAL_ERROR "A plain build without GoogleTest does not say that the tests are off:\n${errors}")
  endif()
  run_command("${CMAKE_COMMAND}" --build "${build}")
  run_command("${CMAKE_COMMAND}" --install "${build}" --prefix "${SCRATCH}/installed")
  run_command("${CMAKE_COMMAND}" "-DPROGRAM=${SCRATCH}/installed/${PROGRAM}" -DCHECK=call-graph
    "-DCALL_GRAPH=${SCRATCH}/installed/${CALL_GRAPH}" "-DFUNCTIONS=${build}/racine.functions"
    "-DGPROF=${GPROF}" "-DGOLDEN=${GOLDEN}" "-DGOLDEN_ARCS=${GOLDEN_ARCS}" "-DSCRATCH=${SCRATCH}/report"
    -P "${CMAKE_CURRENT_LIST_DIR}/run_report.cmake")
elseif(CHECK STREQUAL "default-without-googletest")
  expect_configure_failure(libgtest-dev --preset default -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)
elseif(CHECK STREQUAL "cross-without-compiler")
  expect_configure_failure(g++-aarch64-linux-gnu --preset cross-aarch64 ${no_programs})
elseif(CHECK STREQUAL "windows-without-mingw")
  expect_configure_failure(g++-mingw-w64-x86-64-posix --preset windows ${no_programs})
elseif(CHECK STREQUAL "windows-without-wine")
  expect_configure_failure("wine and wine64" --preset windows -DCMAKE_CROSSCOMPILING_EMULATOR=wine-not-installed)
elseif(CHECK STREQUAL "windows-i686-without-wine32")
  write_stand_in(wine [[if [ "$1" = wineboot ]; then mkdir -p "$WINEPREFIX" && touch "$WINEPREFIX/system.reg"; fi]])
  expect_configure_failure(wine32 --preset windows-i686 "-DCMAKE_CROSSCOMPILING_EMULATOR=${stand_in}")
elseif(CHECK STREQUAL "windows-wine-failing-boot")
  write_stand_in(wine [[mkdir -p "$WINEPREFIX/drive_c" && echo "could not load kernel32.dll" >&2 && exit 1]])
  expect_configure_failure("could not load kernel32.dll" --preset windows "-DCMAKE_CROSSCOMPILING_EMULATOR=${stand_in}")
  if(EXISTS "${build}/wineprefix" OR EXISTS "${build}/wineprefix.making")
    message(FATAL_ERROR "A failed boot of Wine left a prefix behind in ${build}")
  endif()
else()
  message(FATAL_ERROR "Unknown check '${CHECK}'")
endif()

# check_install.cmake: the tree that racine installs, as `cmake --install`
# gives it from the build BUILD into a scratch DESTDIR, or as the package
# PACKAGE unpacks it: the tree holds exactly the expected files and the
# README links none that it lacks; then the installed programs run as a user
# would run them: racine passes each check of REPORT_CHECKS
# (run_report.cmake), the installed call-graph reading its profile, and
# mend-gmon mends a MinGW-w64 profile.
#
#   cmake (-DBUILD=<build folder> | -DPACKAGE=<.deb, .tar.gz or .zip> [-DDPKG_DEB=dpkg-deb])
#         -DPREFIX=<prefix> -DEXPECTED=<files>
#         -DPROGRAM=<racine under the prefix> -DMEND_GMON=<mend-gmon under it>
#         -DCALL_GRAPH=<call-graph under it> -DREADME=<the README under it>
#         -DMINGW_PROFILE=gmon.out -DMINGW_PROFILE_MENDED=gmon.out
#         -DREPORT_CHECKS=<checks> -DREPORT_OPTIONS=<run_report.cmake's options;...>
#         -DSCRATCH=<folder> [-DMEND_PROFILE=ON] [-DEMULATOR=<launcher;args>] -P check_install.cmake
#
# EXPECTED lists the installed files relative to the prefix. PROGRAM,
# MEND_GMON, CALL_GRAPH and README are relative to the prefix too. A Debian
# package holds the tree from the root; a tarball or a zip holds it in one
# folder named as the package is (PREFIX empty for a zip, whose programs lie
# at the top). REPORT_OPTIONS holds the options that run_report.cmake needs
# for its checks, but PROGRAM, CALL_GRAPH, CHECK and SCRATCH; with
# MEND_PROFILE (a 64-bit MinGW-w64 build) the installed mend-gmon mends the
# profile before gprof reads it.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/require_definitions.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run_command.cmake")
require_definitions(EXPECTED PROGRAM MEND_GMON CALL_GRAPH README REPORT_CHECKS SCRATCH)

set(stage "${SCRATCH}/stage")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${stage}")

if(BUILD)
  run_command("${CMAKE_COMMAND}" -E env "DESTDIR=${stage}" "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}")
  set(installed "${stage}${PREFIX}")
elseif(PACKAGE MATCHES "\\.deb$")
  run_command("${DPKG_DEB}" --extract "${PACKAGE}" "${stage}")
  set(installed "${stage}${PREFIX}")
elseif(PACKAGE MATCHES "([^/]+)\\.(tar\\.gz|zip)$")
  set(top "${CMAKE_MATCH_1}")
  run_command("${CMAKE_COMMAND}" -E chdir "${stage}" "${CMAKE_COMMAND}" -E tar xf "${PACKAGE}")
  set(installed "${stage}/${top}${PREFIX}")
else()
  message(FATAL_ERROR "check_install.cmake needs -DBUILD=... or -DPACKAGE=<.deb, .tar.gz or .zip>")
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${installed}" "${stage}/*")
list(SORT files)
list(SORT EXPECTED)
if(NOT files STREQUAL EXPECTED)
  string(REPLACE ";" "\n  " files "${files}")
  string(REPLACE ";" "\n  " EXPECTED "${EXPECTED}")
  message(FATAL_ERROR "The installed tree holds\n  ${files}\nand not exactly\n  ${EXPECTED}")
endif()

# Each Markdown link or picture of the README that names no scheme names a
# file installed beside it.
file(READ "${installed}/${README}" readme)
get_filename_component(readme_folder "${installed}/${README}" DIRECTORY)
# (A CMake list does not split between brackets: they are made angles first.)
string(REPLACE "[" "<" readme "${readme}")
string(REPLACE "]" ">" readme "${readme}")
string(REGEX MATCHALL ">\\([^)]+\\)" links "${readme}")
foreach(link IN LISTS links)
  string(REGEX REPLACE "^>\\((.*)\\)$" "\\1" target "${link}")
  if(NOT target MATCHES "^[a-z]+:" AND NOT EXISTS "${readme_folder}/${target}")
    message(FATAL_ERROR "The installed ${README} links ${target}, which is not installed")
  endif()
endforeach()

# Run from a scratch folder, outside the build tree, as a user would.
if(MEND_PROFILE)
  list(APPEND REPORT_OPTIONS "-DMEND_GMON=${installed}/${MEND_GMON}")
endif()
foreach(check IN LISTS REPORT_CHECKS)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${installed}/${PROGRAM}" "-DCHECK=${check}"
      "-DCALL_GRAPH=${installed}/${CALL_GRAPH}" ${REPORT_OPTIONS} "-DEMULATOR=${EMULATOR}"
      "-DSCRATCH=${SCRATCH}/report/${check}" -P "${CMAKE_CURRENT_LIST_DIR}/run_report.cmake"
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "The installed racine failed the check ${check} of its report:\n${errors}")
  endif()
  # A check that cannot be made here says why.
  if(errors MATCHES "Skipped: ([^\n]*)")
    message(STATUS "The check ${check} of the report is left out: ${CMAKE_MATCH_1}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${SCRATCH}/mingw")
file(COPY_FILE "${MINGW_PROFILE}" "${SCRATCH}/mingw/gmon.out")
execute_process(COMMAND ${EMULATOR} "${installed}/${MEND_GMON}"
  WORKING_DIRECTORY "${SCRATCH}/mingw"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
  "${MINGW_PROFILE_MENDED}" "${SCRATCH}/mingw/gmon.out"
  RESULT_VARIABLE differs)
if(NOT status EQUAL 0 OR NOT differs EQUAL 0)
  message(FATAL_ERROR "The installed mend-gmon did not mend ${MINGW_PROFILE} (status ${status}):\n${errors}")
endif()

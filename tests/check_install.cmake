# check_install.cmake: installs racine from BUILD into a scratch DESTDIR,
# checks that the tree holds exactly the expected files and that the README
# links none that the tree lacks, then runs the installed programs as a user
# would: racine with its report and the exact counts of its profile, as the
# installed call-graph reads them, and mend-gmon on a MinGW-w64 profile.
#
#   cmake -DBUILD=<build folder> -DPREFIX=<prefix> -DEXPECTED=<files>
#         -DPROGRAM=<racine under the prefix> -DMEND_GMON=<mend-gmon under it>
#         -DCALL_GRAPH=<call-graph under it> -DREADME=<the README under it>
#         -DMINGW_PROFILE=gmon.out -DMINGW_PROFILE_MENDED=gmon.out
#         -DSCRATCH=<folder> [-DREPORT_CHECK=<run_report.cmake's options;...>]
#         [-DMEND_PROFILE=ON] [-DEMULATOR=<launcher;args>] -P check_install.cmake
#
# EXPECTED lists the installed files relative to the prefix. PROGRAM,
# MEND_GMON, CALL_GRAPH and README are relative to the prefix too.
# REPORT_CHECK holds the options that run_report.cmake needs for its
# call-graph check, but PROGRAM, CALL_GRAPH and SCRATCH;
# with MEND_PROFILE (a 64-bit MinGW-w64 build) the installed mend-gmon mends the
# profile before gprof reads it.
cmake_minimum_required(VERSION 3.25)

set(stage "${SCRATCH}/stage")
set(installed "${stage}${PREFIX}")
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${stage}"
    "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${errors}")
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
  list(APPEND REPORT_CHECK "-DMEND_GMON=${installed}/${MEND_GMON}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=${installed}/${PROGRAM}" -DCHECK=call-graph
    "-DCALL_GRAPH=${installed}/${CALL_GRAPH}" ${REPORT_CHECK} "-DEMULATOR=${EMULATOR}"
    "-DSCRATCH=${SCRATCH}/report" -P "${CMAKE_CURRENT_LIST_DIR}/run_report.cmake"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The installed racine failed its report and profile checks:\n${errors}")
endif()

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

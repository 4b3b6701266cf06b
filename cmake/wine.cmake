# wine.cmake: how racine's Windows build runs its programs, tests and the
# checks of its zip here, through the cross-compiling emulator. Wine runs
# them quietly, in a Wine prefix of the build folder's own rather than the
# user's; any other emulator that the user sets is used as it is. Either way,
# a Windows program must be seen to run and print before any test trusts the
# emulator.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(wine_packages "wine and wine64 packages")
  set(windows_bits 64)
else()
  set(wine_packages "wine and wine32 packages (wine32:i386, after dpkg --add-architecture i386)")
  set(windows_bits 32)
endif()

list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
find_program(RACINE_EMULATOR_PROGRAM NAMES "${emulator}" NO_CACHE)
if(NOT RACINE_EMULATOR_PROGRAM)
  message(FATAL_ERROR
    "racine's Windows build runs its programs and tests under ${emulator}, which is not "
    "installed here: install Debian's ${wine_packages}, or set CMAKE_CROSSCOMPILING_EMULATOR.")
endif()

# Runs wineserver with the given options for the Wine prefix `prefix`.
function(run_wineserver prefix)
  execute_process(COMMAND env "WINEPREFIX=${prefix}" wineserver ${ARGN}
    OUTPUT_QUIET ERROR_QUIET)
endfunction()

# Makes the Wine prefix `prefix` whole or not at all: Wine boots it in a
# folder beside it, which takes its place only once the boot has succeeded
# and Wine's server, which goes on writing to it for a while, has ended.
# A failed boot stops the configure with what Wine said, and leaves nothing.
function(make_wine_prefix prefix)
  set(making "${prefix}.making")
  run_wineserver("${making}" -k)
  file(REMOVE_RECURSE "${making}" "${prefix}")
  message(STATUS "Creating the Wine prefix ${prefix}")
  execute_process(COMMAND env WINEDEBUG=-all "WINEPREFIX=${making}" ${CMAKE_CROSSCOMPILING_EMULATOR}
      wineboot -i
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  run_wineserver("${making}" -w)
  if(NOT status EQUAL 0 OR NOT EXISTS "${making}/system.reg")
    run_wineserver("${making}" -k)
    file(REMOVE_RECURSE "${making}")
    message(FATAL_ERROR
      "Wine could not make its prefix ${prefix} (wineboot exited with '${status}'); "
      "configure again to retry. Wine said:\n${output}")
  endif()
  file(TOUCH "${making}/.made-whole")
  file(RENAME "${making}" "${prefix}")
endfunction()

get_filename_component(emulator_name "${emulator}" NAME)
if(emulator_name MATCHES "^wine(64)?$")
  set(RACINE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  # Made once, here, so that no run carries the messages of its making; a
  # prefix without the mark of a finished boot is made again.
  if(NOT EXISTS "${RACINE_WINE_PREFIX}/.made-whole")
    make_wine_prefix("${RACINE_WINE_PREFIX}")
  endif()
  # The plain env execs Wine with the file descriptors it was given, closed
  # ones included.
  set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEDEBUG=-all "WINEPREFIX=${RACINE_WINE_PREFIX}" ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# Wine without its 32-bit part runs a 32-bit program silently, with status 0:
# a program of this build's kind must print its line under the emulator.
set(probe "${CMAKE_BINARY_DIR}/CMakeFiles/emulator-probe")
file(WRITE "${probe}/probe.cpp"
  "#include <cstdio>\nint main() { std::puts(\"racine: Windows programs run here\"); }\n")
try_compile(probe_built "${probe}/build" SOURCES "${probe}/probe.cpp"
  LINK_OPTIONS -static COPY_FILE "${probe}/probe.exe" OUTPUT_VARIABLE probe_log)
if(NOT probe_built)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} could not build a Windows program:\n${probe_log}")
endif()
execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} "${probe}/probe.exe"
  RESULT_VARIABLE probe_status
  OUTPUT_VARIABLE probe_output
  ERROR_VARIABLE probe_errors)
if(NOT probe_output MATCHES "^racine: Windows programs run here\r?\n$")
  message(FATAL_ERROR
    "racine's ${windows_bits}-bit Windows build runs its programs and tests under ${emulator}, "
    "but a ${windows_bits}-bit Windows program printed nothing there (status '${probe_status}'): "
    "install Debian's ${wine_packages}, or set CMAKE_CROSSCOMPILING_EMULATOR. "
    "The emulator said:\n${probe_errors}")
endif()

# Under Wine, one Wine server runs through the whole run of the tests, which
# spares every test the server's start: a test that runs Windows programs
# takes the properties RACINE_WINE_FIXTURE. The server, and the Wine services
# that the boot starts, keep none of CTest's pipes open, or CTest would wait
# for them.
set(RACINE_WINE_FIXTURE "")
if(RACINE_WINE_PREFIX)
  add_test(NAME wine.server-start
    COMMAND sh -c [[exec </dev/null >/dev/null 2>&1; wineserver -p && wine wineboot]])
  set_tests_properties(wine.server-start PROPERTIES
    ENVIRONMENT "WINEPREFIX=${RACINE_WINE_PREFIX};WINEDEBUG=-all" FIXTURES_SETUP wine)
  add_test(NAME wine.server-stop COMMAND env "WINEPREFIX=${RACINE_WINE_PREFIX}" wineserver -k)
  set_tests_properties(wine.server-stop PROPERTIES FIXTURES_CLEANUP wine)
  set(RACINE_WINE_FIXTURE FIXTURES_REQUIRED wine)
endif()

# wine.cmake: how racine's Windows build runs its programs and tests here,
# through the cross-compiling emulator. Wine runs them quietly, in a Wine
# prefix of the build folder's own rather than the user's; any other emulator
# that the user sets is used as it is.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
find_program(RACINE_EMULATOR_PROGRAM NAMES "${emulator}" NO_CACHE)
if(NOT RACINE_EMULATOR_PROGRAM)
  message(FATAL_ERROR
    "racine's Windows build runs its programs and tests under ${emulator}, which is not "
    "installed here: install Debian's wine and wine64 packages, or set "
    "CMAKE_CROSSCOMPILING_EMULATOR.")
endif()

get_filename_component(emulator_name "${emulator}" NAME)
if(emulator_name MATCHES "^wine(64)?$")
  set(RACINE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  # The plain env execs Wine with the file descriptors it was given, closed
  # ones included.
  set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEDEBUG=-all "WINEPREFIX=${RACINE_WINE_PREFIX}" ${CMAKE_CROSSCOMPILING_EMULATOR})
  # Made once, here, so that no run carries the messages of its making.
  if(NOT EXISTS "${RACINE_WINE_PREFIX}/system.reg")
    message(STATUS "Creating the Wine prefix ${RACINE_WINE_PREFIX}")
    execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
      OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()

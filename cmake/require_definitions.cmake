# require_definitions.cmake: the check that a script run with cmake -P was
# given each of its required -D definitions.

# Stops, naming the running script and the first missing one, unless each of
# the given variables is set to a value that is not false or empty.
function(require_definitions)
  get_filename_component(script "${CMAKE_SCRIPT_MODE_FILE}" NAME)
  foreach(required IN LISTS ARGN)
    if(NOT ${required})
      message(FATAL_ERROR "${script} needs -D${required}=...")
    endif()
  endforeach()
endfunction()

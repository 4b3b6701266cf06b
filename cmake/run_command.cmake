# run_command.cmake: how the scripts run with cmake -P run a command that
# must succeed.

# Runs the command ARGN; stops, naming it, with all that it printed when it
# fails; sets `output` and `errors` in the caller to what it printed on
# standard output and on standard error.
function(run_command)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE complained)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${status}):\n${printed}${complained}")
  endif()
  set(output "${printed}" PARENT_SCOPE)
  set(errors "${complained}" PARENT_SCOPE)
endfunction()

# check_presets.cmake: the presets follow the list of Linux targets and the
# README, and the README's table of the other machines follows the list.
#
#   cmake -DCHECK=<check> -DTARGETS=linux-targets.txt -DPRESETS=CMakePresets.json
#         -DREADME=README.md -P check_presets.cmake
#
# Checks:
#   targets   each target of the list has its presets cross-NAME for its
#             triple: configure, build, and test under its emulator; a
#             packaged one also its package preset cross-NAME and the test
#             preset cross-NAME-package, which checks the package, and the
#             workflow cross-NAME runs configure, build, test, package and
#             the package's checks; one that is not packaged has neither, and
#             its workflow stops at the tests. No other cross- preset is
#             offered. The README's table of the other machines has the
#             target's row, with its packages and its Debian package, and no
#             other Linux target's.
#   warnings  every preset offered is one that the README says users run, or
#             one of the developers': the users' stop on a warning only when
#             the environment's RACINE_WARNINGS_AS_ERRORS says so (as CI
#             has it), the developers' always. `cross-NAME` in the README
#             stands for every Linux target's preset.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${TARGETS}" targets REGEX "^[^#]")
file(READ "${PRESETS}" presets)
file(READ "${README}" readme)

# Sets `variable` to the names of the presets of `kind` (configurePresets...),
# the hidden ones left out.
function(preset_names kind variable)
  string(JSON count LENGTH "${presets}" "${kind}")
  math(EXPR last "${count} - 1")
  set(names "")
  foreach(index RANGE ${last})
    string(JSON name GET "${presets}" "${kind}" ${index} name)
    string(JSON hidden ERROR_VARIABLE not_hidden GET "${presets}" "${kind}" ${index} hidden)
    if(not_hidden OR NOT hidden)
      list(APPEND names "${name}")
    endif()
  endforeach()
  set(${variable} "${names}" PARENT_SCOPE)
endfunction()

# Sets `variable` to the preset of `kind` named `name`, as JSON, or to
# NOTFOUND when there is none.
function(find_preset kind name variable)
  string(JSON count LENGTH "${presets}" "${kind}")
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON found GET "${presets}" "${kind}" ${index} name)
    if(found STREQUAL name)
      string(JSON preset GET "${presets}" "${kind}" ${index})
      set(${variable} "${preset}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${variable} NOTFOUND PARENT_SCOPE)
endfunction()

# Sets `variable` to the preset of `kind` named `name`, as JSON; stops when
# there is none.
function(get_preset kind name variable)
  find_preset("${kind}" "${name}" preset)
  if(NOT preset)
    message(FATAL_ERROR "${PRESETS} has no ${kind} entry ${name}")
  endif()
  set(${variable} "${preset}" PARENT_SCOPE)
endfunction()

# Stops when there is a preset of `kind` named `name`, which `why`.
function(expect_no_preset kind name why)
  find_preset("${kind}" "${name}" preset)
  if(preset)
    message(FATAL_ERROR "${PRESETS} has a ${kind} entry ${name}, where ${why}")
  endif()
endfunction()

# Stops unless the member at the path ARGN of the JSON `json`, which says
# `what`, is `expected`.
function(expect_member expected what json)
  string(JSON actual ERROR_VARIABLE missing GET "${json}" ${ARGN})
  if(missing OR NOT actual STREQUAL expected)
    message(FATAL_ERROR "${PRESETS}: ${what} is '${actual}', where ${TARGETS} asks for '${expected}'")
  endif()
endfunction()

# Stops unless the workflow `name` has the steps ARGN, each TYPE:PRESET, in
# that order.
function(expect_workflow name)
  get_preset(workflowPresets "${name}" workflow)
  string(JSON steps LENGTH "${workflow}" steps)
  list(LENGTH ARGN expected_steps)
  if(NOT steps EQUAL expected_steps)
    message(FATAL_ERROR "${PRESETS}: the workflow ${name} has ${steps} steps, not ${expected_steps}")
  endif()
  set(index 0)
  foreach(step IN LISTS ARGN)
    string(REPLACE ":" ";" step "${step}")
    list(GET step 0 type)
    list(GET step 1 preset)
    expect_member("${type}" "step ${index} of the workflow ${name}" "${workflow}" steps ${index} type)
    expect_member("${preset}" "the preset of step ${index} of the workflow ${name}" "${workflow}" steps ${index} name)
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# Sets `variable` to the value that the configure preset `name` gives the
# cache variable `cache_variable`, its own or else that of the first of the
# presets that it inherits which gives one, as CMake resolves it; NOTFOUND
# when none does.
function(resolved_cache_variable name cache_variable variable)
  get_preset(configurePresets "${name}" preset)
  string(JSON value ERROR_VARIABLE unset GET "${preset}" cacheVariables "${cache_variable}")
  if(NOT unset)
    set(${variable} "${value}" PARENT_SCOPE)
    return()
  endif()
  string(JSON type ERROR_VARIABLE no_parents TYPE "${preset}" inherits)
  set(parents "")
  if(type STREQUAL "STRING")
    string(JSON parents GET "${preset}" inherits)
  elseif(type STREQUAL "ARRAY")
    string(JSON count LENGTH "${preset}" inherits)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON parent GET "${preset}" inherits ${index})
      list(APPEND parents "${parent}")
    endforeach()
  endif()
  foreach(parent IN LISTS parents)
    resolved_cache_variable("${parent}" "${cache_variable}" value)
    if(NOT value STREQUAL "NOTFOUND")
      set(${variable} "${value}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${variable} NOTFOUND PARENT_SCOPE)
endfunction()

# Sets `variable` to the names of the Linux targets' presets, cross-NAME.
function(cross_presets variable)
  set(names "")
  foreach(target IN LISTS targets)
    string(REGEX MATCH "^[^ ]+" name "${target}")
    list(APPEND names "cross-${name}")
  endforeach()
  set(${variable} "${names}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "targets")
  string(REGEX MATCH "\n## Other machines\n.*" machines "${readme}")
  string(REGEX MATCHALL "\n\\| [^|\n]+ \\| `cross-[^\n]*" readme_rows "${machines}")
  preset_names(configurePresets offered)
  preset_names(testPresets offered_tests)
  list(APPEND offered ${offered_tests})
  list(FILTER offered INCLUDE REGEX "^cross-")
  set(expected_presets "")
  foreach(target IN LISTS targets)
    if(NOT target MATCHES "^([^ ]+) +([^ ]+) +([^ ]+) +([^ ]+) +(yes|no) +(.+)$")
      message(FATAL_ERROR "${TARGETS}: a line is not NAME TRIPLE ARCHITECTURE QEMU PACKAGED DESCRIPTION: ${target}")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(triple "${CMAKE_MATCH_2}")
    set(architecture "${CMAKE_MATCH_3}")
    set(packaged "${CMAKE_MATCH_5}")
    set(what "${CMAKE_MATCH_6}")

    set(preset "cross-${name}")
    set(checks "${preset}-package")
    get_preset(configurePresets "${preset}" configure)
    expect_member("${triple}" "the RACINE_TARGET of ${preset}" "${configure}" cacheVariables RACINE_TARGET)
    get_preset(buildPresets "${preset}" build)
    get_preset(testPresets "${preset}" test)
    expect_member(emulated "what the test preset ${preset} inherits" "${test}" inherits)
    list(APPEND expected_presets "${preset}")
    set(row "\n| ${what} | `${preset}` | `g++-${triple}`, `binutils-${triple}`, `qemu-user` | ")
    if(packaged STREQUAL yes)
      expect_member(cross-debian "what ${preset} inherits" "${configure}" inherits)
      get_preset(packagePresets "${preset}" package)
      get_preset(testPresets "${checks}" checks_preset)
      expect_member(package-checks "what the test preset ${checks} inherits" "${checks_preset}" inherits)
      expect_member("${preset}" "the configure preset of the test preset ${checks}" "${checks_preset}" configurePreset)
      expect_workflow("${preset}" "configure:${preset}" "build:${preset}" "test:${preset}" "package:${preset}"
        "test:${checks}")
      list(APPEND expected_presets "${checks}")
      string(APPEND row "`racine_VERSION_${architecture}.deb` |")
    else()
      expect_member(cross "what ${preset} inherits" "${configure}" inherits)
      expect_no_preset(packagePresets "${preset}" "${TARGETS} says that ${name} is not packaged")
      expect_workflow("${preset}" "configure:${preset}" "build:${preset}" "test:${preset}")
      string(APPEND row "none |")
    endif()
    list(FIND readme_rows "${row}" found)
    if(found LESS 0)
      message(FATAL_ERROR "${README}'s table of the other machines has no row${row}")
    endif()
    list(REMOVE_ITEM readme_rows "${row}")
  endforeach()

  list(REMOVE_ITEM offered ${expected_presets})
  if(offered)
    message(FATAL_ERROR "${PRESETS} offers ${offered}, which ${TARGETS} does not list")
  endif()
  if(readme_rows)
    message(FATAL_ERROR "${README}'s table of the other machines has rows that ${TARGETS} does not list:${readme_rows}")
  endif()
elseif(CHECK STREQUAL "warnings")
  # Markdown folds its lines: the sentences are read with each run of blanks
  # and line ends as one blank.
  string(REGEX REPLACE "[ \n]+" " " prose "${readme}")
  cross_presets(every_cross_preset)
  set(listed "")
  foreach(whose IN ITEMS "The presets that users run" "the developers' presets")
    if(NOT prose MATCHES "${whose} \\(([^)]*)\\)")
      message(FATAL_ERROR "${README} does not list, as \"${whose} (...)\", which presets those are")
    endif()
    string(REGEX MATCHALL "`[^`]+`" names "${CMAKE_MATCH_1}")
    list(TRANSFORM names REPLACE "`" "")
    list(TRANSFORM names REPLACE "^cross-NAME$" "${every_cross_preset}")
    if(whose MATCHES "users")
      set(expected [[$env{RACINE_WARNINGS_AS_ERRORS}]])
    else()
      set(expected ON)
    endif()
    foreach(name IN LISTS names)
      resolved_cache_variable("${name}" RACINE_WARNINGS_AS_ERRORS value)
      if(NOT value STREQUAL expected)
        message(FATAL_ERROR "${PRESETS}: ${name}, one of ${whose} in ${README}, sets "
          "RACINE_WARNINGS_AS_ERRORS to '${value}', not '${expected}'")
      endif()
    endforeach()
    list(APPEND listed ${names})
  endforeach()
  preset_names(configurePresets offered)
  list(REMOVE_ITEM offered ${listed})
  if(offered)
    message(FATAL_ERROR "${README} names neither as users' presets nor as the developers' ${offered}")
  endif()
else()
  message(FATAL_ERROR "Unknown check '${CHECK}'")
endif()

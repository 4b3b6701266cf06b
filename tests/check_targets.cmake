# check_targets.cmake: the presets and the README follow the list of Linux
# targets. Each target of the list has its preset and workflow cross-NAME
# (configure, build, test) for its triple; a packaged one also has
# cross-NAME-package (configure, build, package as a Debian package), and
# one that is not has none; no other cross- preset is offered. The README's
# table of the other machines has the target's row, with its packages and
# its Debian package, and no other Linux target's.
#
#   cmake -DTARGETS=linux-targets.txt -DPRESETS=CMakePresets.json -DREADME=README.md \
#     -P check_targets.cmake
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

# Sets `variable` to the preset of `kind` named `name`, as JSON; stops when
# there is none.
function(get_preset kind name variable)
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
  message(FATAL_ERROR "${PRESETS} has no ${kind} entry ${name}, which ${TARGETS} asks for")
endfunction()

# Stops unless the member at the path ARGN of the JSON `json`, which says
# `what`, is `expected`.
function(expect_member expected what json)
  string(JSON actual ERROR_VARIABLE missing GET "${json}" ${ARGN})
  if(missing OR NOT actual STREQUAL expected)
    message(FATAL_ERROR "${PRESETS}: ${what} is '${actual}', where ${TARGETS} asks for '${expected}'")
  endif()
endfunction()

# Stops unless the workflow `name` configures, builds and then `last_step`s
# with the presets of its own name.
function(expect_workflow name last_step)
  get_preset(workflowPresets "${name}" workflow)
  string(JSON steps LENGTH "${workflow}" steps)
  if(NOT steps EQUAL 3)
    message(FATAL_ERROR "${PRESETS}: the workflow ${name} has ${steps} steps, not 3")
  endif()
  set(index 0)
  foreach(type IN ITEMS configure build "${last_step}")
    expect_member("${type}" "step ${index} of the workflow ${name}" "${workflow}" steps ${index} type)
    expect_member("${name}" "the preset of step ${index} of the workflow ${name}" "${workflow}" steps ${index} name)
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

string(REGEX MATCH "\n## Other machines\n.*" machines "${readme}")
string(REGEX MATCHALL "\n\\| [^|\n]+ \\| `cross-[^\n]*" readme_rows "${machines}")
preset_names(configurePresets offered)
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
  get_preset(configurePresets "${preset}" configure)
  expect_member(cross "what ${preset} inherits" "${configure}" inherits)
  expect_member("${triple}" "the RACINE_TARGET of ${preset}" "${configure}" cacheVariables RACINE_TARGET)
  get_preset(buildPresets "${preset}" build)
  get_preset(testPresets "${preset}" test)
  expect_member(emulated "what the test preset ${preset} inherits" "${test}" inherits)
  expect_workflow("${preset}" test)
  list(APPEND expected_presets "${preset}")

  set(row "\n| ${what} | `${preset}` | `g++-${triple}`, `binutils-${triple}`, `qemu-user` | ")
  if(packaged STREQUAL yes)
    set(package "${preset}-package")
    get_preset(configurePresets "${package}" configure)
    expect_member(cross-package "what ${package} inherits" "${configure}" inherits)
    expect_member("${triple}" "the RACINE_TARGET of ${package}" "${configure}" cacheVariables RACINE_TARGET)
    get_preset(buildPresets "${package}" build)
    get_preset(packagePresets "${package}" package_preset)
    string(JSON generators LENGTH "${package_preset}" generators)
    if(NOT generators EQUAL 1)
      message(FATAL_ERROR "${PRESETS}: the package preset ${package} has ${generators} generators, not DEB alone")
    endif()
    expect_member(DEB "the generator of the package preset ${package}" "${package_preset}" generators 0)
    expect_workflow("${package}" package)
    list(APPEND expected_presets "${package}")
    string(APPEND row "`racine_VERSION_${architecture}.deb`, `${package}` |")
  else()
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

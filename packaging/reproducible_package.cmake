# reproducible_package.cmake: run by CPack after it makes each package, so
# that the same sources give the same bytes whatever the build's folder,
# clock, time zone, umask, locale and filesystem. It mends what CPack 3.25
# leaves to the build, by the kind of package:
#
#   .deb     Installed-Size counted from the files, as dpkg-gencontrol counts
#            it, and not from the staging filesystem's directory sizes; the
#            control archive and the ar members with fixed modes and owners
#   .tar.gz  members sorted by name, with fixed modes and owners
#   .zip     members sorted by name, times in UTC, no access or change times
#            (strip-nondeterminism)
#
# Every time in a package is SOURCE_DATE_EPOCH, which cpack_project.cmake
# sets. The tools are set with the CPack variables CPACK_RACINE_TAR,
# CPACK_RACINE_GZIP and CPACK_RACINE_STRIP_NONDETERMINISM. Times are set
# outright, never copied from files, which a faked clock would shift.
cmake_minimum_required(VERSION 3.25)

# Stops with the given message, and takes away the packages, so that none is
# left that could differ from one build to the next.
function(give_up)
  file(REMOVE ${CPACK_PACKAGE_FILES})
  string(CONCAT message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  give_up("SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds")
endif()

# Stops, naming the Debian package to install, when `tool` was not found.
function(require tool debian_package)
  if(NOT tool)
    give_up("racine's packages are made reproducible with ${debian_package}, "
      "which is not installed: install Debian's ${debian_package} package.")
  endif()
endfunction()

# Runs a command and stops with what it said when it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    give_up("${command} failed (${status}):\n${errors}")
  endif()
endfunction()

# Writes into `archive` a gzipped tar of `entries`, relative to `folder`: sorted
# by name, owned by root, readable by all and writable by the owner alone
# whatever the umask that the files were made under.
function(write_tarball archive folder)
  require("${CPACK_RACINE_TAR}" tar)
  require("${CPACK_RACINE_GZIP}" gzip)
  run("${CPACK_RACINE_TAR}" --create --format=gnu --sort=name "--mtime=@${epoch}"
    --owner=root:0 --group=root:0 --mode=u=rwX,go=rX
    "--directory=${folder}" --file=- ${ARGN}
    COMMAND "${CPACK_RACINE_GZIP}" -9n
    OUTPUT_FILE "${archive}")
endfunction()

# The header of a member of a Debian package's ar archive, as dpkg-deb
# writes it: name, time, owner and group root, mode 100644, size.
function(ar_member_header member variable)
  file(SIZE "${member}" size)
  get_filename_component(name "${member}" NAME)
  string(LENGTH "${name}" name_length)
  if(name_length GREATER 16)
    give_up("${name} is too long a name for an ar member")
  endif()
  # Fields padded with blanks to 16, 12, 6, 6, 8 and 10 characters.
  set(header "")
  foreach(field_width IN ITEMS "${name}|16" "${epoch}|12" "0|6" "0|6" "100644|8" "${size}|10")
    string(REPLACE "|" ";" field_width "${field_width}")
    list(GET field_width 0 field)
    list(GET field_width 1 width)
    string(LENGTH "${field}" length)
    math(EXPR blanks "${width} - ${length}")
    string(REPEAT " " ${blanks} padding)
    string(APPEND header "${field}${padding}")
  endforeach()
  set(${variable} "${header}`\n" PARENT_SCOPE)
endfunction()

# Installed-Size of the tree at `folder`, in KiB, as dpkg-gencontrol counts it:
# each file's size rounded up to a KiB, and one KiB for anything else.
function(installed_size folder variable)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${folder}/*")
  set(kib 0)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}" OR IS_SYMLINK "${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${entry}" size)
      math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    endif()
  endforeach()
  set(${variable} ${kib} PARENT_SCOPE)
endfunction()

# Rewrites the Debian package `deb`, its data archive kept as CPack made it.
function(mend_debian_package deb work)
  set(members "${work}/members")
  file(MAKE_DIRECTORY "${members}" "${work}/control" "${work}/data")
  run("${CMAKE_COMMAND}" -E chdir "${members}" "${CMAKE_COMMAND}" -E tar xf "${deb}")
  file(GLOB data_archive "${members}/data.tar*")
  run("${CMAKE_COMMAND}" -E chdir "${work}/data" "${CMAKE_COMMAND}" -E tar xf "${data_archive}")
  run("${CMAKE_COMMAND}" -E chdir "${work}/control" "${CMAKE_COMMAND}" -E tar xf "${members}/control.tar.gz")

  installed_size("${work}/data" kib)
  file(READ "${work}/control/control" control)
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${kib}\n" control "${control}")
  file(WRITE "${work}/control/control" "${control}")
  file(GLOB control_files RELATIVE "${work}/control" "${work}/control/*")
  write_tarball("${members}/control.tar.gz" "${work}/control" ${control_files})

  # debian-binary first, then the control archive, then the data; each member
  # starts at an even offset.
  file(WRITE "${work}/magic" "!<arch>\n")
  file(WRITE "${work}/padding" "\n")
  set(parts "${work}/magic")
  foreach(member IN ITEMS "${members}/debian-binary" "${members}/control.tar.gz" "${data_archive}")
    ar_member_header("${member}" header)
    get_filename_component(name "${member}" NAME)
    file(WRITE "${work}/${name}.header" "${header}")
    list(APPEND parts "${work}/${name}.header" "${member}")
    file(SIZE "${member}" size)
    math(EXPR odd "${size} % 2")
    if(odd)
      list(APPEND parts "${work}/padding")
    endif()
  endforeach()
  run("${CMAKE_COMMAND}" -E cat ${parts} OUTPUT_FILE "${deb}")
endfunction()

# Rewrites the tarball `tarball` from its own members.
function(mend_tarball tarball work)
  run("${CMAKE_COMMAND}" -E chdir "${work}" "${CMAKE_COMMAND}" -E tar xf "${tarball}")
  file(GLOB top_entries RELATIVE "${work}" "${work}/*")
  write_tarball("${tarball}" "${work}" ${top_entries})
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  set(work "${CPACK_TOPLEVEL_DIRECTORY}/reproducible/${name}")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  if(name MATCHES "\\.deb$")
    mend_debian_package("${package}" "${work}")
  elseif(name MATCHES "\\.tar\\.gz$")
    mend_tarball("${package}" "${work}")
  elseif(name MATCHES "\\.zip$")
    require("${CPACK_RACINE_STRIP_NONDETERMINISM}" strip-nondeterminism)
    run("${CPACK_RACINE_STRIP_NONDETERMINISM}" --type zip --timestamp "${epoch}" "${package}")
  else()
    give_up("${package}: no way is known to make this kind of package reproducible")
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()

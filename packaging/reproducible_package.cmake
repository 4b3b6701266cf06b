# reproducible_package.cmake: run by CPack after it makes each package, so
# that the same sources give the same bytes whatever the build's folder,
# clock, time zone, umask, locale and filesystem. By the kind of package:
#
#   .deb     built anew by dpkg-deb (--root-owner-group, SOURCE_DATE_EPOCH)
#            from the tree that CPack packed, so that the package is what
#            Debian's own tool makes of its contents; CPack 3.25 leaves to
#            this script the Installed-Size, counted from the files as
#            dpkg-gencontrol counts it and not from the staging filesystem's
#            directory sizes, and the dependencies, which dpkg-shlibdeps finds
#            for the package's architecture
#   .tar.gz  members sorted by name, with fixed modes and owners
#   .zip     members sorted by name, times in UTC, no access or change times
#            (strip-nondeterminism)
#
# Every time in a package is SOURCE_DATE_EPOCH, which cpack_project.cmake
# sets. The tools are set with the CPack variables CPACK_RACINE_DPKG_DEB,
# CPACK_RACINE_DPKG_SHLIBDEPS, CPACK_RACINE_TAR, CPACK_RACINE_GZIP and
# CPACK_RACINE_STRIP_NONDETERMINISM. Times are set outright, never copied
# from files, which a faked clock would shift.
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

# Installed-Size of the package tree at `folder`, in KiB, as dpkg-gencontrol
# counts it: each file's size rounded up to a KiB, and one KiB for anything
# else, the control files of DEBIAN/ left out.
function(installed_size folder variable)
  file(GLOB_RECURSE entries RELATIVE "${folder}" LIST_DIRECTORIES true "${folder}/*")
  list(FILTER entries EXCLUDE REGEX "^DEBIAN(/|$)")
  list(TRANSFORM entries PREPEND "${folder}/")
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

# The dependencies of the programs in `tree` on the shared libraries of the
# Debian architecture `arch`, as dpkg-shlibdeps finds them: first in the
# packages unpacked in the folder CPACK_RACINE_TARGET_LIBRARY_PACKAGES, one a
# subfolder, with their shlibs and symbols files; else among the libraries
# that dpkg installed.
function(shared_library_depends tree arch work variable)
  require("${CPACK_RACINE_DPKG_SHLIBDEPS}" dpkg-dev)
  # dpkg-shlibdeps reads the source package's control file, which racine's
  # sources do not have: a minimal one stands in for it.
  file(WRITE "${work}/debian/control" "Source: racine\n\nPackage: racine\nArchitecture: any\n")
  set(options "")
  if(CPACK_RACINE_TARGET_LIBRARY_PACKAGES)
    file(GLOB controls "${CPACK_RACINE_TARGET_LIBRARY_PACKAGES}/*/DEBIAN")
    foreach(control IN LISTS controls)
      get_filename_component(folder "${control}" DIRECTORY)
      list(APPEND options "-S${folder}")
    endforeach()
  endif()
  file(GLOB programs "${tree}/usr/bin/*")
  list(TRANSFORM programs PREPEND "-e")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "DEB_HOST_ARCH=${arch}"
      "${CPACK_RACINE_DPKG_SHLIBDEPS}" -O ${options} ${programs}
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE status OUTPUT_VARIABLE substitution ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT substitution MATCHES "^shlibs:Depends=([^\n]+)")
    give_up("dpkg-shlibdeps found no dependencies of racine for ${arch} "
      "(${status}): ${errors}Install the target's libstdc++6:${arch}, "
      "or give RACINE_TARGET_LIBRARY_PACKAGES a folder where its libc6, libgcc-s1 and libstdc++6 "
      "packages are unpacked with dpkg-deb -R, one a folder.")
  endif()
  set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Builds the Debian package `deb` anew with dpkg-deb from its own contents,
# with the dependencies and the Installed-Size of its tree, all of it owned
# by root, readable by all whatever the umask of the build, and of the time
# SOURCE_DATE_EPOCH.
function(rebuild_debian_package deb work)
  require("${CPACK_RACINE_DPKG_DEB}" dpkg)
  set(tree "${work}/tree")
  run("${CPACK_RACINE_DPKG_DEB}" --raw-extract "${deb}" "${tree}")
  run(chmod -R u+w,go-w,a+rX "${tree}")
  run(find "${tree}" -exec touch --no-dereference "--date=@${epoch}" {} +)

  file(READ "${tree}/DEBIAN/control" control)
  if(NOT control MATCHES "(^|\n)Architecture: ([^\n]+)")
    give_up("${deb} has no Architecture")
  endif()
  shared_library_depends("${tree}" "${CMAKE_MATCH_2}" "${work}" depends)
  installed_size("${tree}" kib)
  string(REGEX REPLACE "(^|\n)Installed-Size: [0-9]+\n" "\\1Installed-Size: ${kib}\n" control "${control}")
  string(REGEX REPLACE "(^|\n)Description: " "\\1Depends: ${depends}\nDescription: " control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")

  file(REMOVE "${deb}")
  run("${CPACK_RACINE_DPKG_DEB}" --root-owner-group -Zgzip --build "${tree}" "${deb}")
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
    rebuild_debian_package("${package}" "${work}")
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

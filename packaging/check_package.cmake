# check_package.cmake: what a package that CPack made must be, beyond the
# tree that it installs (tests/check_install.cmake checks that).
#
#   cmake -DPACKAGE=<.deb or .zip> -DCHECK=<check> -DSCRATCH=<folder> [the check's tools]
#         -P check_package.cmake
#
# Checks of a Debian package (-DDPKG_DEB=dpkg-deb):
#   lintian-clean           lintian finds no error and no warning (-DLINTIAN)
#   as-dpkg-deb-builds-it   dpkg-deb, given the package's own contents, builds
#                           the same bytes (-DEPOCH: the changelog's time, the
#                           packages' unless SOURCE_DATE_EPOCH is set)
#   architecture            it is for the build's Debian architecture
#                           (-DARCHITECTURE), and an ARM racine for its float
#                           ABI, which only its ELF header tells (-DREADELF)
#   relations-as-documented its Depends and Recommends are, versions and all,
#                           those of the row for its architecture in the
#                           document of the builds (-DDOCUMENT)
#   hardened                its programs are hardened as the documents say
#                           (-DHARDENING_CHECK, -DOBJDUMP)
#   manual-pages            its manual pages are the pages of the build
#                           (-DPAGES, -DGZIP), which pass the checks of
#                           tests/check_man_pages.cmake (-DMANDOC, -DMAN)
# Checks of a zip:
#   texts-with-crlf         its text files have the CRLF line ends of Windows
#
# A check whose tool is not installed is skipped, and says so.
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/require_definitions.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run_command.cmake")
require_definitions(PACKAGE CHECK SCRATCH)

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(unpacked "${SCRATCH}/unpacked")

# Skips the check, naming the tool that it needs, when `tool` was not found.
macro(skip_without tool name debian_package)
  if(NOT ${tool})
    message("Skipped: ${name} is not installed (Debian package ${debian_package})")
    return()
  endif()
endmacro()

# Sets `variable` to the files of the unpacked package whose paths match
# the regular expression `path`.
function(unpacked_files path variable)
  file(GLOB_RECURSE files "${unpacked}/*")
  list(FILTER files INCLUDE REGEX "${path}")
  set(${variable} "${files}" PARENT_SCOPE)
endfunction()

# Sets `variable` to the field `field` of the Debian package's control file.
function(control_field field variable)
  run_command("${DPKG_DEB}" --field "${PACKAGE}" "${field}")
  string(STRIP "${output}" value)
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# Sets `variable` to the cells of the document's table row whose first cell
# names `architecture` in backquotes, each cell's backquotes taken away;
# stops when no row does.
function(readme_row architecture variable)
  file(STRINGS "${DOCUMENT}" rows REGEX "^\\| [^|]*`${architecture}`[^|]*\\|")
  if(NOT rows)
    message(FATAL_ERROR "${DOCUMENT} has no row of the packages' relations for ${architecture}")
  endif()
  list(GET rows 0 row)
  string(REGEX REPLACE "^\\| | \\|$" "" row "${row}")
  string(REPLACE "`" "" row "${row}")
  string(REPLACE " | " ";" cells "${row}")
  set(${variable} "${cells}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "lintian-clean")
  skip_without(LINTIAN lintian lintian)
  run_command("${LINTIAN}" --fail-on error,warning "${PACKAGE}")
elseif(CHECK STREQUAL "as-dpkg-deb-builds-it")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  run_command("${DPKG_DEB}" --raw-extract "${PACKAGE}" "${unpacked}")
  run_command("${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${EPOCH}"
    "${DPKG_DEB}" --root-owner-group -Zgzip --build "${unpacked}" "${SCRATCH}/again.deb")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${PACKAGE}" "${SCRATCH}/again.deb"
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "dpkg-deb builds another package from the contents of ${PACKAGE}")
  endif()
elseif(CHECK STREQUAL "architecture")
  control_field(Architecture built_for)
  if(NOT built_for STREQUAL ARCHITECTURE)
    message(FATAL_ERROR "${PACKAGE} is for ${built_for}, not for ${ARCHITECTURE}")
  endif()
  # file(1) says "EABI5" of either ARM ABI; the ELF header's flags tell them apart.
  set(float_abi_of_armel soft-float)
  set(float_abi_of_armhf hard-float)
  if(DEFINED float_abi_of_${ARCHITECTURE})
    run_command("${DPKG_DEB}" --extract "${PACKAGE}" "${unpacked}")
    unpacked_files("/bin/racine$" racine)
    run_command("${READELF}" --file-header ${racine})
    if(NOT output MATCHES "${float_abi_of_${ARCHITECTURE}} ABI")
      message(FATAL_ERROR "${PACKAGE}'s racine is not built for the ${float_abi_of_${ARCHITECTURE}} ABI:\n${output}")
    endif()
  endif()
elseif(CHECK STREQUAL "relations-as-documented")
  control_field(Architecture architecture)
  readme_row("${architecture}" cells)
  list(GET cells 1 depends)
  list(GET cells 2 recommends)
  control_field(Depends actual_depends)
  control_field(Recommends actual_recommends)
  if(NOT actual_depends STREQUAL depends OR NOT actual_recommends STREQUAL recommends)
    message(FATAL_ERROR "${PACKAGE} depends on '${actual_depends}' and recommends '${actual_recommends}', "
      "where ${DOCUMENT} says that it depends on '${depends}' and recommends '${recommends}'")
  endif()
elseif(CHECK STREQUAL "hardened")
  # Debian 12's C start files carry no CET note, so no program linked with
  # them has control-flow protection; racine is built at -O0, where
  # _FORTIFY_SOURCE cannot act. hardening-check finds a canary in any
  # function of a program, a C library helper's included, so racine's own
  # main is looked at too.
  skip_without(HARDENING_CHECK hardening-check devscripts)
  run_command("${DPKG_DEB}" --extract "${PACKAGE}" "${unpacked}")
  unpacked_files("/bin/[^/]+$" programs)
  foreach(program IN LISTS programs)
    get_filename_component(name "${program}" NAME)
    if(name STREQUAL "racine")
      run_command("${HARDENING_CHECK}" --nocfprotection --nofortify "${program}")
      run_command("${OBJDUMP}" --disassemble=main "${program}")
      if(NOT output MATCHES "__stack_chk_fail")
        message(FATAL_ERROR "racine's main carries no stack canary")
      endif()
    else()
      run_command("${HARDENING_CHECK}" --nocfprotection "${program}")
      run_command("${OBJDUMP}" --section-headers "${program}")
      if(output MATCHES " \\.comment | \\.note ")
        message(FATAL_ERROR "${name} keeps a .comment or .note section that a Debian package strips")
      endif()
    endif()
  endforeach()
elseif(CHECK STREQUAL "manual-pages")
  run_command("${DPKG_DEB}" --extract "${PACKAGE}" "${unpacked}")
  foreach(page IN LISTS PAGES)
    get_filename_component(name "${page}" NAME)
    unpacked_files("/man1/${name}\\.gz$" packaged)
    if(NOT packaged)
      message(FATAL_ERROR "${PACKAGE} has no manual page ${name}.gz")
    endif()
    run_command("${GZIP}" --decompress --stdout "${packaged}")
    file(READ "${page}" built)
    if(NOT output STREQUAL built)
      message(FATAL_ERROR "${PACKAGE}'s ${name}.gz is not the page ${page} of the build")
    endif()
  endforeach()
  # The pages shipped being the build's, they are checked as the tests check these.
  include("${CMAKE_CURRENT_LIST_DIR}/../tests/check_man_pages.cmake")
elseif(CHECK STREQUAL "texts-with-crlf")
  file(MAKE_DIRECTORY "${unpacked}")
  run_command("${CMAKE_COMMAND}" -E chdir "${unpacked}" "${CMAKE_COMMAND}" -E tar xf "${PACKAGE}")
  file(GLOB_RECURSE texts "${unpacked}/*.txt")
  if(NOT texts)
    message(FATAL_ERROR "${PACKAGE} holds no text file")
  endif()
  # (file(READ) of text takes the CRs away: the bytes are read as hexadecimal.)
  foreach(text IN LISTS texts)
    file(READ "${text}" content HEX)
    string(REGEX REPLACE "(..)" " \\1" bytes "${content}")
    string(REPLACE " 0d 0a" "" without_crlf "${bytes}")
    if(without_crlf MATCHES " 0a")
      message(FATAL_ERROR "${text} of ${PACKAGE} has lines without CRLF ends")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "Unknown check '${CHECK}'")
endif()

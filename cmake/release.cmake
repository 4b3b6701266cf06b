# release.cmake: the release that this tree makes, as its changelog says:
# its latest entry is this version's, and gives its date, as
# RACINE_RELEASE_EPOCH, the second that the packages carry, and as
# RACINE_RELEASE_DATE, the day that the manual pages give.
set(changelog "${PROJECT_SOURCE_DIR}/packaging/changelog")
file(STRINGS "${changelog}" latest_entry LIMIT_COUNT 1)
if(NOT latest_entry MATCHES "^racine \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "The latest entry of ${changelog} is not for racine ${PROJECT_VERSION}: ${latest_entry}")
endif()
find_program(RACINE_DPKG_PARSECHANGELOG dpkg-parsechangelog
  DOC "dpkg-parsechangelog, to read the release's date from the changelog")
if(NOT RACINE_DPKG_PARSECHANGELOG)
  message(FATAL_ERROR "racine reads its release date from ${changelog} with dpkg-parsechangelog: "
    "install Debian's dpkg-dev package.")
endif()
execute_process(COMMAND "${RACINE_DPKG_PARSECHANGELOG}" -l "${changelog}" -STimestamp
  OUTPUT_VARIABLE RACINE_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date --utc "--date=@${RACINE_RELEASE_EPOCH}" +%Y-%m-%d
  OUTPUT_VARIABLE RACINE_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)


# cpack_project.cmake: read by CPack before it makes each package. The time
# that racine's packages carry is SOURCE_DATE_EPOCH: the builder's own when it
# is set, else the date of the changelog's latest entry, so that the same
# sources give the same packages on any day.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_RACINE_RELEASE_EPOCH}")
endif()

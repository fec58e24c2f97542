# Run by cmake --install (cmake/install.cmake): the symbolic link
# BINDIR/NAME -> the program NAME in the system's own folder, relative, so
# that the installed tree may move (DESTDIR, a package) as a whole.
#   ZOLT_LINK_BINDIR, ZOLT_LINK_PROGRAM_DIR   as GNUInstallDirs gives them
#   ZOLT_LINK_NAME                            the program's file name
foreach(var ZOLT_LINK_BINDIR ZOLT_LINK_PROGRAM_DIR)
  if(NOT IS_ABSOLUTE "${${var}}")
    set(${var} "${CMAKE_INSTALL_PREFIX}/${${var}}")
  endif()
endforeach()
file(RELATIVE_PATH target "${ZOLT_LINK_BINDIR}" "${ZOLT_LINK_PROGRAM_DIR}/${ZOLT_LINK_NAME}")
set(link "$ENV{DESTDIR}${ZOLT_LINK_BINDIR}/${ZOLT_LINK_NAME}")
message(STATUS "Installing: ${link} -> ${target}")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${ZOLT_LINK_BINDIR}")
file(REMOVE "${link}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")

# cmake --install BUILD [--prefix PREFIX] [--strip], with the folders of
# GNUInstallDirs:
#
#   LIBEXECDIR/zolt/        the system's own folder: every program of the
#                           build (the global property ZOLT_PROGRAMS: the
#                           launcher, the menu, the window program, the tools
#                           the batches run, zolt and make_demo; the DOS
#                           helper ZOLTRUN.COM is built into COMMAND). Each
#                           program finds the others beside itself, from the
#                           path of its own executable file, so nothing needs
#                           to be set.
#   BINDIR/ZOLT306, zolt    symbolic links to those two in LIBEXECDIR/zolt:
#                           a program's own path is its real file, so the
#                           launcher started through the link still finds the
#                           menu beside it, and stays one static executable.
#   MANDIR/man1, man5       the manual pages of docs/man, compressed
#   DATADIR/                everything under share/ of the source tree, as it
#                           lies there (applications/zolt.desktop and its
#                           icon under icons/hicolor/)
#   DOCDIR/                 README.md
include(GNUInstallDirs)
set(ZOLT_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/zolt)
# The programs in BINDIR, the ones a user starts.
set(ZOLT_USER_PROGRAMS ZOLT306 zolt)

# The programs are installed once the whole build is described, so that a
# program added anywhere in CMakeLists.txt is installed with the others.
function(zolt_install_programs)
  get_property(programs GLOBAL PROPERTY ZOLT_PROGRAMS)
  # The names of what goes into the system's own folder, one a line, for the
  # install test (build/bin may still hold programs of an older build).
  set(names "")
  foreach(program ${programs})
    string(APPEND names "$<TARGET_FILE_NAME:${program}>\n")
    if(program STREQUAL "ZOLT_EXE")
      # The launcher compares the menu's size with the size this build
      # recorded: the menu is installed as it was built, never stripped
      # (install(PROGRAMS) is left alone by --strip and CPACK_STRIP_FILES).
      install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${ZOLT_PROGRAM_DIR})
    else()
      install(TARGETS ${program} RUNTIME DESTINATION ${ZOLT_PROGRAM_DIR})
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/installed_programs.txt CONTENT "${names}")
  foreach(program ${ZOLT_USER_PROGRAMS})
    install(CODE "
      set(ZOLT_LINK_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
      set(ZOLT_LINK_PROGRAM_DIR [[${ZOLT_PROGRAM_DIR}]])
      set(ZOLT_LINK_NAME [[$<TARGET_FILE_NAME:${program}>]])
      include([[${CMAKE_SOURCE_DIR}/cmake/install_link.cmake]])")
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zolt_install_programs)

# The manual pages: docs/man/NAME.SECTION with the version put in, then
# compressed as Debian keeps them.
find_program(GZIP gzip REQUIRED)
file(GLOB ZOLT_MAN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.[1-9])
set(ZOLT_MAN_PAGES)
foreach(source ${ZOLT_MAN_SOURCES})
  get_filename_component(page ${source} NAME)
  string(REGEX REPLACE "^.*\\.([1-9])$" "\\1" section ${page})
  configure_file(${source} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${GZIP} -9 -n -k -f ${page}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    COMMENT "Compressing the manual page ${page}")
  list(APPEND ZOLT_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${ZOLT_MAN_PAGES})

if(EXISTS ${CMAKE_SOURCE_DIR}/share)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/share/ DESTINATION ${CMAKE_INSTALL_DATADIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

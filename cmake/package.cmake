# cpack -G DEB (in the build folder): a Debian package of what cmake --install
# puts in place (cmake/install.cmake), installed under /usr.
#
# Depends: the shared libraries the programs load, found by dpkg-shlibdeps
# (libc6, and SDL2, FreeType, libpng, libvterm and Xlib for the window
# program zolt-window); the launcher and the menu are static. Recommends: what the
# programs use when it is there: the window's fonts (xfonts-shinonome, and
# unifont for what it lacks), DOSBox for DOS programs and bubblewrap for
# their sandbox. Without them the menu runs in the terminal and DOS programs
# are refused with a message.
set(ZOLT_PACKAGE_MAINTAINER "ZOLT developers <zolt@invalid>" CACHE STRING
    "The maintainer written into the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZOLT developers")
set(CPACK_PACKAGE_CONTACT ${ZOLT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese application launcher and boot menu in the manner of the PC-98")
# The long description under the summary line (CPack indents each line).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZOLT306 starts a full-screen Japanese menu of up to 100 applications on
10 pages, each with its own AUTOEXEC and CONFIG files, as the PC-98 boot
menu of the same name did under MS-DOS. Its drives are host folders, its
screens Shift-JIS in the terminal or in a window of their own, and DOS
programs run in DOSBox. The zolt tool exports, imports, checks and fills
a settings folder as a text document.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZOLT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-shinonome, unifont, dosbox, bubblewrap")
# Only the binary package; the sources are the repository.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

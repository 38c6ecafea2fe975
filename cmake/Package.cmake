# cpack -G DEB: an orlix_<version>_<arch>.deb whose dependencies are read
# from the installed binary (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
# The program knows where it is installed (its playlist then goes to the
# user's data folder), so the package installs exactly there.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_NAME orlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orlix")
set(CPACK_PACKAGE_CONTACT "Orlix developers <orlix@localhost>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small skinned MP3 player")
set(CPACK_PACKAGE_DESCRIPTION "Orlix plays MP3 files in five small borderless skinned windows: a player
with picture buttons, captions, level bars and an oscilloscope trace, a
playlist, a mixer, a sixteen-band equalizer and an about box.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORLIX_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its display plugins at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
include(CPack)

# cpack -G DEB: an orlix_<version>_<arch>.deb whose dependencies are read
# from the installed binary (dpkg-shlibdeps).
set(CPACK_GENERATOR DEB)
# The program knows where it is installed (its playlist then goes to the
# user's data folder), so the package installs exactly there.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_NAME orlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orlix")
set(CPACK_PACKAGE_CONTACT "Orlix developers <maintainers@orlix.example.org>" CACHE STRING "The package's maintainer")
# Build folders configured before the address was set still hold the old
# placeholder, which no package may carry.
if(CPACK_PACKAGE_CONTACT MATCHES "@localhost>$")
  set_property(CACHE CPACK_PACKAGE_CONTACT PROPERTY VALUE "Orlix developers <maintainers@orlix.example.org>")
endif()
# The summary and description are written at build time with the kinds
# played (data/PackageText.cmake.in); these stand until then.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small skinned music player")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/data/PackageText.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
if(ORLIX_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORLIX_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its display plugins at run time, so no library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
# Folders as Debian wants them whatever the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

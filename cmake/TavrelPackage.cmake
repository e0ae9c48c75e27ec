# The Debian package, built by CPack from the install rules (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TAVREL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavrel developers")
set(CPACK_PACKAGE_CONTACT "Tavrel developers <dev@tavrel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure KX serial device servers on the local network")
set(CPACK_PACKAGE_DESCRIPTION
    "Tavrel finds the KX serial device servers of the local network by UDP,
reads and edits their network, serial and connection parameters, unlocks
them with their password and writes the configuration back. It also
changes their passwords, restarts them, restores their factory settings
and uploads firmware packages.

The package holds the desktop program tavrel, the terminal program
tavrel-cli for scripts, tqfpack, which builds firmware packages, and
kxsim, which simulates devices on loopback addresses.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The linked libraries' packages come from dpkg-shlibdeps; these are loaded at run time instead:
# a font with the Chinese glyphs of the texts, and Qt's own translations of its dialogs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
include(CPack)

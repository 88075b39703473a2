# `make package`: a Debian package made by CPack from what `make install` installs, under /usr.
# Its dependencies come from the binaries (dpkg-shlibdeps); the maintainer scripts create the
# services' user and tell systemd of the units.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hopwatch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${HOP_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "information service about an amateur packet-radio network")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "hopbuild compiles the hand-kept station and link lists of a packet-radio
network into a fast-load file, or applies an update file to them.
hopwatch answers from it: station reports, prefix and frequency searches,
locators with distance and direction, statistics and the best route between
two stations, on its command line or resident behind the host terminal
program hophost, which lets remote users in over TCP or standard input.
hopmap draws the network as a web page, SVG or GeoJSON. hopheard hears
what the nodes broadcast through a software TNC, keeps it in a database,
and tells which listed links are confirmed, which have gone quiet and what
the lists lack, with an update file to bring them up to date.

The package holds the programs, their manual pages, the documentation with a
sample network, and systemd units for the host, the resident viewers and
hopheard.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd")
set(CPACK_STRIP_FILES ON)
# Installed with DESTDIR, so that the install step sees the real prefix /usr and the service
# files name /usr/bin and /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/packaging/conffiles ${CMAKE_SOURCE_DIR}/packaging/postinst
    ${CMAKE_SOURCE_DIR}/packaging/prerm ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageStaging.cmake)
include(CPack)

# What `make install` and the Debian package install, under the GNU standard directories:
# the programs, the man pages, the documentation with the sample network, and the service
# files (systemd units, their environment file, the services' user).

# Man pages: kept as roff in man/, the version filled in, compressed as installed.
set(HOP_MAN_PAGES hopbuild.1 hopwatch.1 hopmap.1 hophost.1 hopheard.1 hopwatch-data.5)
set(HOP_MAN_DATE ${HOP_RELEASE_DATE})
set(man_outputs)
foreach(page ${HOP_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND sh -c "gzip -n -9 -c \"$1\" > \"$2\"" sh ${CMAKE_BINARY_DIR}/man/${page}
            ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    VERBATIM)
  list(APPEND man_outputs ${CMAKE_BINARY_DIR}/man/${page}.gz)
  string(REGEX REPLACE "^.*\\." "" section ${page})
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The Debian changelog of the package (a native one: changelog.gz).
set(HOP_PACKAGE_MAINTAINER "hopwatch project <hopwatch@example.org>"
    CACHE STRING "The package's maintainer, as Name <address>")
execute_process(COMMAND date -u -R -d "${HOP_RELEASE_DATE} 12:00" OUTPUT_VARIABLE HOP_CHANGELOG_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE date_status)
if(NOT date_status EQUAL 0)
  string(TIMESTAMP HOP_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND sh -c "gzip -n -9 -c \"$1\" > \"$2\"" sh ${CMAKE_BINARY_DIR}/doc/changelog
          ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
  VERBATIM)
add_custom_target(hop_docs ALL DEPENDS ${man_outputs} ${CMAKE_BINARY_DIR}/doc/changelog.gz)

# Documentation: the README with the reference in docs/ that it points to (the pages and the
# map's picture), the copyright file, and the examples (the sample network, an update file, the
# inetd/ax25d wrapper).
install(FILES README.md packaging/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY examples/network examples/update DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS examples/inetd/hopwatch-session DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples/inetd)

# The service files name the programs and the environment file by their full paths, which
# depend on the prefix the files go under: known only when they are installed (a prefix given
# to `cmake --install`, or /usr for the package).
install(CODE "
  set(hop_source_dir \"${CMAKE_SOURCE_DIR}\")
  set(hop_binary_dir \"${CMAKE_BINARY_DIR}\")
  set(hop_bindir \"${CMAKE_INSTALL_BINDIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallServiceFiles.cmake\")
")

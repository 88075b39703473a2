# Runs at install time, with CMAKE_INSTALL_PREFIX the prefix the files go under: the systemd
# units with their full paths, the environment file they read, the sysusers.d file of their
# user, and the default data folder, which the units and the environment file name. Under /usr
# the configuration goes to /etc and the data to /var, as the GNU directories have it.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(hop_sysconfdir /etc)
  set(hop_localstatedir /var)
else()
  set(hop_sysconfdir ${CMAKE_INSTALL_PREFIX}/etc)
  set(hop_localstatedir ${CMAKE_INSTALL_PREFIX}/var)
endif()
set(BINDIR ${CMAKE_INSTALL_PREFIX}/${hop_bindir})
set(ENVFILE ${hop_sysconfdir}/default/hopwatch)
# The viewers' data directory, created below; the settings and the units name it.
set(DATADIR ${hop_localstatedir}/lib/hopwatch)

# Rendered into a folder of this installation's own, so that two installations at once (a
# package build beside `make install`) do not share one.
string(MD5 hop_key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(hop_stage ${hop_binary_dir}/service-files/${hop_key})
set(hop_units)
foreach(unit hophost.service hopwatch.service hophost@.service hopwatch@.service hopheard.service)
  configure_file(${hop_source_dir}/packaging/${unit}.in ${hop_stage}/${unit} @ONLY)
  list(APPEND hop_units ${hop_stage}/${unit})
endforeach()
configure_file(${hop_source_dir}/packaging/hopwatch.sysusers ${hop_stage}/hopwatch.conf COPYONLY)
configure_file(${hop_source_dir}/packaging/hopwatch.default ${hop_stage}/hopwatch @ONLY)

file(INSTALL ${hop_units} DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
file(INSTALL ${hop_stage}/hopwatch.conf DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/sysusers.d)
# A sysop's settings are never overwritten by a later `make install`.
if(EXISTS "$ENV{DESTDIR}${ENVFILE}")
  message(STATUS "Kept: $ENV{DESTDIR}${ENVFILE}")
else()
  file(INSTALL ${hop_stage}/hopwatch DESTINATION ${hop_sysconfdir}/default)
endif()
# The Debian package does not ship it (cmake/PackageStaging.cmake takes it out): its postinst
# makes it, so that removing the package leaves the sysop's data without a warning from dpkg.
file(MAKE_DIRECTORY "$ENV{DESTDIR}${DATADIR}")
file(REMOVE_RECURSE ${hop_stage})

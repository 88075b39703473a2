# Runs in CPack between the installation into the staging folder and the making of the package:
# the data directory, which `make install` makes, leaves the package. Its postinst makes it
# instead, so that dpkg, which would try to remove a directory of the package along with it,
# never meets the sysop's data there.
foreach(dir var/lib/hopwatch var/lib var)
  file(GLOB left "${CPACK_TEMPORARY_DIRECTORY}/${dir}/*")
  if(IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/${dir}" AND NOT left)
    file(REMOVE "${CPACK_TEMPORARY_DIRECTORY}/${dir}")
    file(REMOVE_RECURSE "${CPACK_TEMPORARY_DIRECTORY}/${dir}")
  endif()
endforeach()

# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS).
# CPack gives every package with a shared library in /usr/lib a postinst and
# a postrm that call ldconfig. A package whose triggers file already has
# dpkg run ldconfig, once for all packages, needs neither, and Debian asks
# for the trigger alone: such a package is made again without them.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  set(triggers ${tree}/DEBIAN/triggers)
  if(EXISTS ${triggers})
    file(STRINGS ${triggers} activations REGEX "^activate-noawait ldconfig$")
  else()
    set(activations)
  endif()
  if(activations AND (EXISTS ${tree}/DEBIAN/postinst OR EXISTS ${tree}/DEBIAN/postrm))
    file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zgzip --build ${tree} ${deb}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()

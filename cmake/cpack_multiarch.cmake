# Run by CPack once it has made the Debian packages: the -dev package gets
# the field "Multi-Arch: same", which CPack cannot write, so that the -dev
# packages of several architectures install together (their libraries and
# CMake packages lie in the multiarch directories, everything else is the
# same bytes). The package is unpacked, the field added after Architecture,
# and the package built again, every file owned by root as before.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  cmake_path(GET package FILENAME name)
  if(NOT name MATCHES "^libscrivox-dev_.*\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  string(REGEX REPLACE "(Architecture: [^\n]*\n)" "\\1Multi-Arch: same\n" control "${control}")
  if(NOT control MATCHES "Multi-Arch: same\n")
    message(FATAL_ERROR "${package}: no Architecture field to add Multi-Arch to")
  endif()
  file(WRITE ${tree}/DEBIAN/control "${control}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${tree} ${package}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()

# Debian packages: scrivox (the programs and their manuals) and
# libscrivox-dev (the library, its headers and its CMake package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivox)
set(CPACK_PACKAGE_VENDOR "The Scrivox developers")
set(CPACK_PACKAGE_CONTACT "The Scrivox developers <scrivox@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The first line of a description is the package's summary.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME scrivox)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION comm)
string(CONCAT CPACK_DEBIAN_PROGRAMS_DESCRIPTION
       "write one FidoNet netmail message into a netmail directory\n"
       "Scrivox writes one netmail message as a stored message file (N.msg) into\n"
       "a netmail directory, for a tosser to pick up: reports to the sysop from\n"
       "scripts and cron jobs, file attaches, crash netmail to a point. A message\n"
       "appears complete and under a fresh number, and never replaces another.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libscrivox-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
       "FidoNet address and string library of Scrivox\n"
       "The FidoNet address parser and list matcher and the string and memory\n"
       "routines of Scrivox, as a static library with its headers and a CMake\n"
       "package: find_package(Scrivox) gives the target Scrivox::scrivox.")

# The programs are linked statically; a dynamic build names its libraries.
if(NOT SCRIVOX_STATIC)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

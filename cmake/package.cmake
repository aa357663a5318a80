# Debian packages: scrivox (the programs and their manuals) and
# libscrivox-dev (the library, its headers and its CMake package), for the
# machine the build is for: cpack -G DEB in a native or a cross build.
set(SCRIVOX_MAINTAINER "The Scrivox developers <scrivox@example.org>"
    CACHE STRING "Maintainer of the Debian packages: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivox)
set(CPACK_PACKAGE_VENDOR "The Scrivox developers")
set(CPACK_PACKAGE_CONTACT "${SCRIVOX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SCRIVOX_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Debian's name of the architecture the build is for.
set(deb_arch_aarch64 arm64)
set(deb_arch_armv7l armhf)
set(deb_arch_s390x s390x)
set(deb_arch_x86_64 amd64)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND DEFINED deb_arch_${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch_${CMAKE_SYSTEM_PROCESSOR}})
endif()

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
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_multiarch.cmake)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
       "FidoNet address and string library of Scrivox\n"
       "The FidoNet address parser and list matcher and the string and memory\n"
       "routines of Scrivox, as a static library with its headers and a CMake\n"
       "package: find_package(Scrivox) gives the target Scrivox::scrivox.")

# Each package's copyright file and changelog, as Debian keeps them.
find_program(GZIP gzip REQUIRED)
set(doc_build_dir ${PROJECT_BINARY_DIR}/doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${doc_build_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${doc_build_dir}/changelog.gz
  COMMAND ${GZIP} -9nc ${doc_build_dir}/changelog > ${doc_build_dir}/changelog.gz
  DEPENDS ${doc_build_dir}/changelog VERBATIM)
add_custom_target(scrivox_changelog ALL DEPENDS ${doc_build_dir}/changelog.gz)
foreach(pair "programs:scrivox" "development:libscrivox-dev")
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${doc_build_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# What lintian takes for a fault but is meant, with its measured reason:
# static PIE programs (bench/README.md). Only the package holds the
# overrides; a plain cmake --install leaves them out.
set(lintian_overrides "")
if(NOT WIN32 AND NOT SCRIVOX_SANITIZE AND SCRIVOX_STATIC)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides-static lintian_overrides)
endif()
if(lintian_overrides)
  file(WRITE ${doc_build_dir}/lintian-overrides "${lintian_overrides}")
  install(FILES ${doc_build_dir}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME scrivox
          COMPONENT programs EXCLUDE_FROM_ALL)
endif()

# Without SCRIVOX_STATIC the programs load the C library only (the C++
# runtime is linked in): the package depends on a libc6 that has every symbol
# version they use, read from the programs when cpack runs, the same way for
# every architecture. Fully static programs need nothing; a sanitizer build
# is for testing and names its libraries.
if(SCRIVOX_SANITIZE)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
elseif(NOT SCRIVOX_STATIC)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/cpack_programs.cmake
       CONTENT "set(scrivox_programs \"$<TARGET_FILE:scrivox>;$<TARGET_FILE:scrivox2>\")\n")
  set(CPACK_SCRIVOX_PROGRAMS_FILE ${PROJECT_BINARY_DIR}/cpack_programs.cmake)
  set(CPACK_SCRIVOX_OBJDUMP ${CMAKE_OBJDUMP})
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_libc_depends.cmake)
endif()
# The Windows archive (cpack -G ZIP in a Windows build): the programs with
# their manual pages and copyright file, and the licence as LICENSE.txt.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt
          COMPONENT programs)
  # The manual as text beside the programs, with Windows line ends: Windows
  # has no reader of manual pages.
  find_program(MANDOC mandoc)
  if(MANDOC)
    set(manual_text ${PROJECT_BINARY_DIR}/scrivox.txt)
    add_custom_command(OUTPUT ${manual_text}
      COMMAND sh -c "${MANDOC} -T ascii \"$1\" | sed -e 's/.\\x08//g' -e 's/$/\\r/' > \"$2\""
              sh ${PROJECT_SOURCE_DIR}/man/scrivox.1 ${manual_text}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/scrivox.1
      VERBATIM)
    add_custom_target(manual_text ALL DEPENDS ${manual_text})
    install(FILES ${manual_text} DESTINATION bin COMPONENT programs)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL programs)
  set(CPACK_ARCHIVE_PROGRAMS_FILE_NAME scrivox-${PROJECT_VERSION}-win64)
  set(CPACK_PACKAGING_INSTALL_PREFIX /${CPACK_ARCHIVE_PROGRAMS_FILE_NAME})
endif()
include(CPack)

# Installation: the two programs with their man pages, the reusable address
# and string library with its headers and a CMake package, and a Debian
# package made by CPack.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The programs and their manuals.
install(TARGETS scrivox scrivox2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
# Manual pages are installed compressed, as man finds them.
find_program(GZIP gzip REQUIRED)
foreach(page scrivox.1 scrivox2.1)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/man/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page} VERBATIM)
  list(APPEND compressed_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(scrivox_man_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

# The library other FidoNet tools reuse: the address module and the string
# and memory module, in one archive that links on its own. The sources come
# from the two module targets, so a file added to a module is installed too;
# the console, the parameter line reader and the platform layer are the
# programs' own and stay out. A source's header of the same name goes with it.
set(library_sources)
set(library_headers ${PROJECT_SOURCE_DIR}/address/address.h)
foreach(module scrivox_address scrivox_support)
  get_target_property(module_dir ${module} SOURCE_DIR)
  get_target_property(module_sources ${module} SOURCES)
  list(FILTER module_sources EXCLUDE REGEX "(^|/)(console|line_reader|platform[^/]*)\\.cpp$")
  foreach(source ${module_sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${module_dir})
    list(APPEND library_sources ${source})
    cmake_path(REPLACE_EXTENSION source .h OUTPUT_VARIABLE header)
    if(EXISTS ${header})
      list(APPEND library_headers ${header})
    endif()
  endforeach()
endforeach()
add_library(scrivox_lib STATIC ${library_sources})
set_target_properties(scrivox_lib PROPERTIES OUTPUT_NAME scrivox EXPORT_NAME scrivox)
target_include_directories(scrivox_lib PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/scrivox>)
target_compile_features(scrivox_lib INTERFACE cxx_std_20)

set(scrivox_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Scrivox)
install(TARGETS scrivox_lib EXPORT ScrivoxTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# Headers keep the folders they are included by: "address/address.h".
foreach(header ${library_headers})
  cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
  cmake_path(GET relative PARENT_PATH folder)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/scrivox/${folder}
          COMPONENT development)
endforeach()
install(EXPORT ScrivoxTargets NAMESPACE Scrivox:: DESTINATION ${scrivox_cmake_dir}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ScrivoxConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ScrivoxConfig.cmake
                              INSTALL_DESTINATION ${scrivox_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ScrivoxConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ScrivoxConfig.cmake
              ${PROJECT_BINARY_DIR}/ScrivoxConfigVersion.cmake
        DESTINATION ${scrivox_cmake_dir} COMPONENT development)

# A manual page that mandoc finds fault with fails the tests.
if(BUILD_TESTING)
  find_program(MANDOC mandoc)
  if(MANDOC)
    foreach(page scrivox.1 scrivox2.1)
      add_test(NAME man_lint.${page}
               COMMAND ${MANDOC} -T lint -W warning ${PROJECT_SOURCE_DIR}/man/${page})
    endforeach()
  endif()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)

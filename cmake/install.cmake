# Installation: the two programs with their man pages, the reusable address
# and string library with its headers and a CMake package, and a Debian
# package made by CPack.
# The library goes into the multiarch directory where the compiler names one
# (lib/x86_64-linux-gnu), as Debian keeps libraries, so that the -dev
# packages of two architectures install side by side.
# A build directory configured before keeps GNUInstallDirs' plain "lib"
# unless this default replaces it; any other directory given is kept.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT WIN32 AND
   (NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} OR "$CACHE{CMAKE_INSTALL_LIBDIR}" STREQUAL "lib"))
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}
      CACHE PATH "Object code libraries (LIBDIR)" FORCE)
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The directories that the install makes: each destination, and those above
# it, that do not exist yet, noted in install_dirs.txt of
# the build directory before anything is installed (added to what an earlier
# install noted), so that scripts/uninstall removes those and no directory
# that was there before.
set(scrivox_install_dirs
  ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_LIBDIR}/cmake/Scrivox
  ${CMAKE_INSTALL_INCLUDEDIR}/scrivox/address ${CMAKE_INSTALL_INCLUDEDIR}/scrivox/support
  ${CMAKE_INSTALL_DATAROOTDIR}/doc/scrivox ${CMAKE_INSTALL_DATAROOTDIR}/doc/libscrivox-dev)
install(CODE "
  set(noted \"${PROJECT_BINARY_DIR}/install_dirs.txt\")
  set(made)
  if(EXISTS \"\${noted}\")
    file(STRINGS \"\${noted}\" made)
  endif()
  foreach(dir ${scrivox_install_dirs})
    set(path \"\${CMAKE_INSTALL_PREFIX}/\${dir}\")
    cmake_path(NORMAL_PATH path)
    while(NOT path STREQUAL \"/\" AND NOT path STREQUAL \"\")
      if(NOT EXISTS \"\$ENV{DESTDIR}\${path}\")
        list(APPEND made \"\${path}\")
      endif()
      cmake_path(GET path PARENT_PATH path)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES made)
  list(JOIN made \"\\n\" text)
  file(WRITE \"\${noted}\" \"\${text}\\n\")
")

# The programs and their manuals.
install(TARGETS scrivox scrivox2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
# Installed stripped (cpack, cmake --install --strip), the programs and the
# archive also lose the .comment and .note sections, as Debian's dh_strip
# removes them: they hold only the versions of the compilers.
# strip_like_debian(<component> <strip options> <installed file>...)
function(strip_like_debian component)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OPTIONS;FILES")
  if(NOT CMAKE_STRIP OR WIN32)
    return()
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(file ${arg_FILES})
        execute_process(COMMAND \"${CMAKE_STRIP}\" ${arg_OPTIONS}
                                --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()" COMPONENT ${component})
endfunction()
strip_like_debian(programs FILES ${CMAKE_INSTALL_BINDIR}/scrivox ${CMAKE_INSTALL_BINDIR}/scrivox2)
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
# and memory module, whole, in one archive that links on its own, with the
# headers of their header sets. Neither module links the platform layer or
# the program's own pieces, and the check below keeps it so.
set(library_modules scrivox_address scrivox_support)
add_library(scrivox_lib STATIC)
foreach(module ${library_modules})
  target_sources(scrivox_lib PRIVATE $<TARGET_OBJECTS:${module}>)
endforeach()
set_target_properties(scrivox_lib PROPERTIES OUTPUT_NAME scrivox EXPORT_NAME scrivox)
target_include_directories(scrivox_lib PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/scrivox>)
target_compile_features(scrivox_lib INTERFACE cxx_std_20)

# Every member of the archive linked into a program that has nothing else:
# a module that calls into the platform layer, the console or anything else
# outside the two modules fails this link, and with it the build.
add_executable(library_links_alone ${CMAKE_CURRENT_LIST_DIR}/library_links_alone.cpp)
target_link_libraries(library_links_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,scrivox_lib>")

set(scrivox_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Scrivox)
install(TARGETS scrivox_lib EXPORT ScrivoxTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
strip_like_debian(development OPTIONS --strip-debug --enable-deterministic-archives
                  FILES ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:scrivox_lib>)
# Headers keep the folders they are included by: "address/address.h".
foreach(module ${library_modules})
  get_target_property(module_headers ${module} HEADER_SET)
  foreach(header ${module_headers})
    cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    cmake_path(GET relative PARENT_PATH folder)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/scrivox/${folder}
            COMPONENT development)
  endforeach()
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

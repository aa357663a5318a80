# The archive of the programs for a system without packages (DOS, OS/2):
# both programs, the manual as text, a READ.ME and the licence, all with
# CR LF line ends, in <build>/scrivox-<version>-<system>.zip.
#
# system_archive(<target> <system> <READ.ME template>)
find_program(MANDOC mandoc)
function(system_archive target system readme)
  if(NOT MANDOC)
    return()
  endif()
  set(stage ${PROJECT_BINARY_DIR}/${system}_archive)
  set(zip ${PROJECT_BINARY_DIR}/scrivox-${PROJECT_VERSION}-${system}.zip)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:scrivox>/SCRIVOX.EXE
            $<TARGET_FILE_DIR:scrivox2>/SCRIVOX2.EXE ${stage}
    # Without the overstrikes of bold and underline, with CR LF line ends.
    COMMAND sh -c "${MANDOC} -T ascii \"$1\" | sed -e 's/.\\x08//g' -e 's/$/\\r/' > \"$2\""
            sh ${PROJECT_SOURCE_DIR}/man/scrivox.1 ${stage}/SCRIVOX.TXT
    COMMAND sh -c "sed -e 's/@VERSION@/$3/' -e 's/$/\\r/' \"$1\" > \"$2\"" sh
            ${readme} ${stage}/READ.ME ${PROJECT_VERSION}
    COMMAND sh -c "sed 's/$/\\r/' \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/LICENSE
            ${stage}/LICENSE.TXT
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf ${zip}
            --format=zip SCRIVOX.EXE SCRIVOX2.EXE SCRIVOX.TXT READ.ME LICENSE.TXT
    DEPENDS scrivox scrivox2 ${PROJECT_SOURCE_DIR}/man/scrivox.1 ${readme}
            ${PROJECT_SOURCE_DIR}/LICENSE
    VERBATIM)
  add_custom_target(${target} DEPENDS ${zip})
endfunction()

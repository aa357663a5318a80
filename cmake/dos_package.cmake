# The DOS archive: both programs, the manual as text, a READ.ME and the
# licence, all with DOS line ends, in build/dos/scrivox-<version>-dos.zip
# (target dos_archive).
find_program(MANDOC mandoc)
set(dos_stage ${PROJECT_BINARY_DIR}/dos_archive)
set(dos_zip ${PROJECT_BINARY_DIR}/scrivox-${PROJECT_VERSION}-dos.zip)
if(MANDOC)
  add_custom_command(OUTPUT ${dos_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dos_stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dos_stage}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:scrivox>/SCRIVOX.EXE
            $<TARGET_FILE_DIR:scrivox2>/SCRIVOX2.EXE ${dos_stage}
    # Without the overstrikes of bold and underline, with DOS line ends.
    COMMAND sh -c "${MANDOC} -T ascii \"$1\" | sed -e 's/.\\x08//g' -e 's/$/\\r/' > \"$2\""
            sh ${PROJECT_SOURCE_DIR}/man/scrivox.1 ${dos_stage}/SCRIVOX.TXT
    COMMAND sh -c "sed -e 's/@VERSION@/$3/' -e 's/$/\\r/' \"$1\" > \"$2\"" sh
            ${CMAKE_CURRENT_LIST_DIR}/dos/READ.ME ${dos_stage}/READ.ME ${PROJECT_VERSION}
    COMMAND sh -c "sed 's/$/\\r/' \"$1\" > \"$2\"" sh ${PROJECT_SOURCE_DIR}/LICENSE
            ${dos_stage}/LICENSE.TXT
    COMMAND ${CMAKE_COMMAND} -E chdir ${dos_stage} ${CMAKE_COMMAND} -E tar cf ${dos_zip}
            --format=zip SCRIVOX.EXE SCRIVOX2.EXE SCRIVOX.TXT READ.ME LICENSE.TXT
    DEPENDS scrivox scrivox2 ${PROJECT_SOURCE_DIR}/man/scrivox.1 ${CMAKE_CURRENT_LIST_DIR}/dos/READ.ME
            ${PROJECT_SOURCE_DIR}/LICENSE
    VERBATIM)
  add_custom_target(dos_archive DEPENDS ${dos_zip})
endif()

# Writes OUT: one linker option per function that the archives in LIBS
# define, each naming it a root that --gc-sections keeps (--undefined=).
# NM is the toolchain's nm.
set(options "")
foreach(lib ${LIBS})
  execute_process(COMMAND ${NM} --defined-only -g --format=posix ${lib}
                  OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line ${lines})
    if(line MATCHES "^([^ ]+) [TW] ")
      string(APPEND options "-Wl,--undefined=${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
endforeach()
file(WRITE ${OUT} "${options}")

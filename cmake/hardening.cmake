# Hardening, as Debian builds its programs: position-independent code and
# programs, a strong stack protector, the checked variants of the C library's
# string and memory functions in optimised builds, and relocations resolved
# at start and made read-only (full RELRO). The sanitizer builds instrument
# more than this and are left alone; Windows has neither ELF relocations nor
# the C library these flags speak of.
#
# A program that links statically sets the target property SCRIVOX_STATIC_PIE
# and links with -static-pie instead of -pie (driver/).
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT SCRIVOX_SANITIZE)
  add_compile_options(-fPIE -fstack-protector-strong)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now
    "$<$<AND:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<NOT:$<BOOL:$<TARGET_PROPERTY:SCRIVOX_STATIC_PIE>>>>:-pie>")
endif()

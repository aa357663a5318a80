# OS/2 programs (Warp 3 and later) for a 386 or later, built on Linux:
# clang's 32-bit code, the 32-bit glibc and libstdc++ headers for the
# project's own files, linked by ld.lld with the runtime in runtime/
# (runtime/os2/) into one static image at the base of an OS/2 process,
# with its relocations kept, and made an LX executable by
# runtime/os2/lx_write.py.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(SCRIVOX_OS2 ON)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
# Only headers of the standard library are used, no code of it: its
# templates are instantiated here, and it throws nowhere.
set(os2_flags "--target=i686-linux-gnu -march=i386 -fno-pic -fno-stack-protector -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics -DSCRIVOX_OS2")
set(CMAKE_C_FLAGS_INIT "${os2_flags}")
set(CMAKE_CXX_FLAGS_INIT "${os2_flags} -fno-rtti -D_GLIBCXX_EXTERN_TEMPLATE=0")
set(CMAKE_ASM_FLAGS_INIT "--target=i686-linux-gnu")
# The DOSCALLS functions stay undefined at the link: lx_write.py turns each
# call of one into an import by ordinal, and fails on any other undefined name.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fuse-ld=lld -nostdlib -static -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/../runtime/os2/os2.ld -Wl,--no-dynamic-linker -Wl,--emit-relocs -Wl,--unresolved-symbols=ignore-all")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# DOS programs for a 386 or later, built on Linux: clang's 16-bit code
# (32-bit code that runs in real mode), the 32-bit glibc and libstdc++
# headers for the project's own files, linked by ld.lld into one 64 KB
# segment at 100h with the runtime in runtime/ (runtime/dos/), and made a flat .EXE.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(SCRIVOX_DOS ON)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
# Only headers of the standard library are used, no code of it: its
# templates are instantiated here, and it throws nowhere.
set(dos_flags "--target=i686-linux-gnu -m16 -march=i386 -fno-pic -fno-stack-protector -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics -DSCRIVOX_DOS")
set(CMAKE_C_FLAGS_INIT "${dos_flags}")
set(CMAKE_CXX_FLAGS_INIT "${dos_flags} -fno-rtti -D_GLIBCXX_EXTERN_TEMPLATE=0")
# Smallest code: all of it shares the segment with the data, heap and stack.
set(CMAKE_C_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "")
set(CMAKE_ASM_FLAGS_INIT "--target=i386-pc-none-code16")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fuse-ld=lld -nostdlib -static -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/../runtime/dos/dos.ld -Wl,--no-dynamic-linker")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
find_program(CMAKE_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 REQUIRED)

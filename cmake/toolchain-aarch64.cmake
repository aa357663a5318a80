# Cross build for 64-bit ARM Linux (Debian arm64, Raspberry Pi OS 64-bit).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(scrivox_triplet aarch64-linux-gnu)
set(scrivox_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)

# Cross build for 32-bit ARM Linux with hardware floating point (Debian
# armhf, Raspberry Pi OS 32-bit).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(scrivox_triplet arm-linux-gnueabihf)
set(scrivox_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)

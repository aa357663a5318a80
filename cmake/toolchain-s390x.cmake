# Cross build for IBM Z Linux (Debian s390x), a big-endian machine.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(scrivox_triplet s390x-linux-gnu)
set(scrivox_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-cross.cmake)

# Shared part of the cross builds for other Linux machines with Debian's
# cross compilers: set scrivox_triplet and CMAKE_SYSTEM_PROCESSOR, then
# include this file. The programs and the unit tests run under qemu-user,
# which finds the target's C library under /usr/<triplet>.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${scrivox_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${scrivox_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${scrivox_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${scrivox_qemu} -L /usr/${scrivox_triplet})

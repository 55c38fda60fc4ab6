# Cross build for the handheld: 32-bit ARM (ARMv5TE, soft float) with Debian's armel compiler.
# The sysroot holds Debian armel packages (libc, zlib, libpng, libmad, freetype, Xlib); every
# program runs under qemu-arm through scripts/qemu-run, which ctest uses as the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

get_filename_component(KOVA_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(KOVA_SYSROOT "${KOVA_ROOT}/_deps/sysroot" CACHE PATH "armel sysroot")
set(CMAKE_SYSROOT "${KOVA_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${KOVA_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)

set(CMAKE_C_FLAGS_INIT "-march=armv5te -marm -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -marm -mfloat-abi=soft")
set(CMAKE_CROSSCOMPILING_EMULATOR "${KOVA_ROOT}/scripts/qemu-run")

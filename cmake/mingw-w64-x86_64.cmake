# Cross build of the Windows console program with MinGW-w64 (x86-64, POSIX
# thread model, which std::thread and std::mutex need). Everything is linked
# statically, so quindrelax.exe needs no DLL beyond those of Windows itself.
# The programs of the build, tests included, run under Wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUINDRELAX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUINDRELAX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUINDRELAX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QUINDRELAX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUINDRELAX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# cmake/wine-run: wine, quiet, in a prefix of the calling user.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)

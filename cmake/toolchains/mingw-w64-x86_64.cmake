# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix threading flavour, which
# std::thread and std::mutex need).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DVERANTO_MINGW_DEPS=<prefix of the cross-built static libraries> ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VERANTO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VERANTO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VERANTO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VERANTO_MINGW_TRIPLE}-windres)

# Libraries, headers and CMake packages come only from the MinGW sysroot and the cross-built
# dependencies; programs (juceaide, pkg-config) are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${VERANTO_MINGW_TRIPLE})
if(VERANTO_MINGW_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH "${VERANTO_MINGW_DEPS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VERANTO_MINGW_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A musician's Windows machine has no MinGW runtime: link libgcc, libstdc++ and winpthreads
# into every binary, so that only system DLLs are imported.
set(VERANTO_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${VERANTO_MINGW_STATIC_RUNTIME}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${VERANTO_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${VERANTO_MINGW_STATIC_RUNTIME}")

# Release modules ship without symbol tables (about 6 MB of the runtime's debug sections).
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")

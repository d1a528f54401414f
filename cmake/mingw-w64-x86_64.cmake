# Cross-builds for 64-bit Windows with Debian's MinGW-w64 and runs what it
# builds (ctest, gtest_discover_tests) under Wine:
#
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The compilers of the posix thread model: std::thread, std::mutex and
# std::condition_variable need it (the win32 model lacks them in GCC 12).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw_triplet}-windres)

# Libraries, headers and packages come from the MinGW tree only; programs
# (dotnet, code generators) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config, too, reads the MinGW tree's .pc files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${_mingw_triplet}/lib/pkgconfig)

# Every program and DLL carries libgcc, libstdc++ and winpthread inside, so it
# imports Windows' own DLLs only and runs without MinGW DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
# FindZLIB would otherwise take libz.dll.a, the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _mingw_source_root)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_mingw_source_root}/tools/wine/ctest-emulator.sh)

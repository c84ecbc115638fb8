# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads
# variant, which std::thread and std::mutex need). The programs link the C
# and C++ runtimes statically, so a .exe needs no DLL beside it.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Tests then run under Wine through CMAKE_CROSSCOMPILING_EMULATOR
# (see scripts/test-windows.sh, which also provides GoogleTest for Windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSELLOG_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSELLOG_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSELLOG_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSELLOG_MINGW_TRIPLET}-windres)

# Libraries and headers for Windows come from the MinGW tree (and from any
# prefix named in CMAKE_PREFIX_PATH); programs run during the build are the
# host's own.
set(CMAKE_FIND_ROOT_PATH /usr/${TESSELLOG_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs are started through Wine unless the emulator is given.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TESSELLOG_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  if(NOT TESSELLOG_WINE)
    find_program(TESSELLOG_WINE NAMES wine64 wine)
  endif()
  if(TESSELLOG_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSELLOG_WINE})
  endif()
endif()

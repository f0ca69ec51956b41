# Cross-compiling the Windows programs on Linux with MinGW-w64 (the posix-threads variant of the
# x86_64 compilers, as Debian ships them in g++-mingw-w64-x86-64-posix). Test programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe runs alone: the C and C++ runtimes (libgcc, libstdc++, winpthread) are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(VMDCONV_WINE NAMES wine wine64)
if(VMDCONV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VMDCONV_WINE})
endif()

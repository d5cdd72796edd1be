# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (GCC, posix
# threads, for std::thread and std::mutex):
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/MingwW64Toolchain.cmake
#
# The programs link libstdc++, libgcc and winpthread statically, so that a
# built .exe runs on a Windows machine (or under Wine) with nothing beside it.
# Tests run through Wine (cmake/WineTest.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_velmora_triple x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_velmora_triple}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_velmora_triple}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_velmora_triple}-windres REQUIRED)
find_program(CMAKE_AR NAMES ${_velmora_triple}-gcc-ar-posix ${_velmora_triple}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${_velmora_triple}-gcc-ranlib-posix ${_velmora_triple}-ranlib
             REQUIRED)

# Libraries and headers of the target come from mingw's own root and from the
# folders the project's dependency script fills (VELMORA_WINDOWS_DEPS, a
# prefix such as ~/.cache/velmora/windows-deps/<version>); never from Linux.
set(CMAKE_FIND_ROOT_PATH /usr/${_velmora_triple})
if(DEFINED ENV{VELMORA_WINDOWS_DEPS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{VELMORA_WINDOWS_DEPS})
endif()
if(VELMORA_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VELMORA_WINDOWS_DEPS})
endif()
# pkg-config reads the target's .pc files only.
set(_velmora_pc "")
foreach(_root IN LISTS CMAKE_FIND_ROOT_PATH)
  list(APPEND _velmora_pc ${_root}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" _velmora_pc "${_velmora_pc}")
set(ENV{PKG_CONFIG_LIBDIR} "${_velmora_pc}")
set(ENV{PKG_CONFIG_PATH} "")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORA_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

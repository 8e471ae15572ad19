# Shared part of the mingw-w64 cross toolchains (Debian's g++-mingw-w64-*-posix packages).
# The including file sets TORVEK_MINGW_TRIPLET (x86_64-w64-mingw32 or i686-w64-mingw32) and
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)  # Windows 7 and later

# The -posix variants are the ones whose libstdc++ has std::thread / std::jthread (over
# winpthreads); the -win32 variants lack them.
find_program(CMAKE_C_COMPILER NAMES ${TORVEK_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TORVEK_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TORVEK_MINGW_TRIPLET}-windres)
find_program(CMAKE_AR NAMES ${TORVEK_MINGW_TRIPLET}-gcc-ar-posix ${TORVEK_MINGW_TRIPLET}-ar)
find_program(CMAKE_RANLIB NAMES ${TORVEK_MINGW_TRIPLET}-gcc-ranlib-posix ${TORVEK_MINGW_TRIPLET}-ranlib)
find_program(TORVEK_MINGW_OBJDUMP NAMES ${TORVEK_MINGW_TRIPLET}-objdump)
find_program(TORVEK_MINGW_DLLTOOL NAMES ${TORVEK_MINGW_TRIPLET}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${TORVEK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC cannot realign the stack of a Windows function beyond 16 bytes (its SEH unwind data has no
# way to describe it), so a spilled 32-byte AVX value may sit at an address that is only 16-byte
# aligned while the compiler still emits an aligned move (vmovaps / vmovdqa) for it: a crash the
# first time the AVX2 kernel spills. The assembler option rewrites every aligned vector move into
# its unaligned twin, which costs nothing on any CPU that has AVX.
set(_torvek_mingw_flags "-Wa,-muse-unaligned-vector-move ${TORVEK_MINGW_ARCH_FLAGS}")
set(CMAKE_C_FLAGS_INIT "${_torvek_mingw_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_torvek_mingw_flags}")

# The DLL and the programs carry their own copy of the GCC runtime (libgcc, libstdc++ and
# winpthreads), so they need nothing but the DLLs every Windows system has.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and try_run run the Windows programs under wine when it is there.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(TORVEK_WINE NAMES wine)
  if(TORVEK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TORVEK_WINE})
  endif()
endif()

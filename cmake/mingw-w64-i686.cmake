# Cross toolchain for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686-posix):
#   cmake -S . -B build/mingw32 --toolchain cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TORVEK_MINGW_TRIPLET i686-w64-mingw32)
# Double arithmetic in SSE2 registers, never in x87 ones: x87 keeps 80-bit intermediates and would
# round differently from the 64-bit builds. (The project adds -msse2 -mfpmath=sse for every 32-bit
# target; they are repeated here so that anything built with this toolchain gets them.)
# A 32-bit Windows host only promises a 4-byte aligned stack when it calls TORVEK, while SSE
# spills assume 16 bytes: -mstackrealign makes every function that needs it realign its own frame.
set(TORVEK_MINGW_ARCH_FLAGS "-msse2 -mfpmath=sse -mstackrealign")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

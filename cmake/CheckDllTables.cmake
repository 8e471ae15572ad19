# cmake -DOBJDUMP=<objdump> -DDLL=<torvek.dll> -P CheckDllTables.cmake
#
# Fails unless the DLL exports exactly TORVEK and imports only from DLLs that ship with every
# Windows system (no libstdc++-6.dll, libgcc_s_*.dll or libwinpthread-1.dll beside it).
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# Export names follow "[Ordinal/Name Pointer] Table" as lines "\t[   0] NAME".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" names "${table}")
list(TRANSFORM names REPLACE "^\t\\[ *[0-9]+\\] " "")
if(NOT names STREQUAL "TORVEK")
  message(FATAL_ERROR "${DLL} exports [${names}]; it must export TORVEK and nothing else")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "^DLL Name: " "")
set(system_dlls kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll
    api-ms-win-crt-runtime-l1-1-0.dll ucrtbase.dll)
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower IN_LIST system_dlls)
    message(FATAL_ERROR "${DLL} imports ${dll}, which is not part of Windows")
  endif()
endforeach()

# No aligned 32-byte vector move may remain in the code: GCC cannot keep a Windows stack frame
# 32-byte aligned, so such a move on a spilled AVX value faults at random. The toolchain files
# have the assembler turn them into unaligned moves; a build without them stops here.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${DLL} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${DLL} failed")
endif()
string(REGEX MATCH "vmova(ps|pd|dqa|dqa32|dqa64)[ \t]+[^\n]*%ymm[^\n]*" aligned "${code}")
if(aligned)
  message(FATAL_ERROR "${DLL} has an aligned 32-byte move (${aligned}); build with the toolchain "
                      "files in cmake/ (-Wa,-muse-unaligned-vector-move)")
endif()

# torvek.dll: the file name Windows hosts load and the plain export name they look up.
if(NOT WIN32 OR NOT TARGET torvek)
  return()
endif()

# MinGW would call the file libtorvek.dll; hosts load torvek.dll. The import library keeps the
# MinGW name libtorvek.dll.a so that -ltorvek finds it.
set_target_properties(torvek PROPERTIES PREFIX "" RUNTIME_OUTPUT_NAME torvek)

# The export table holds TORVEK alone: it is the only symbol marked dllexport (ld then exports
# nothing else, not even the static runtime's globals). On 64-bit Windows the .def file shipped
# to hosts says the same and is given to the linker as well.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  target_sources(torvek PRIVATE ${PROJECT_SOURCE_DIR}/windows/torvek.def)
  set_property(TARGET torvek APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/windows/torvek.def)
else()
  # A 32-bit __stdcall symbol carries its argument size: TORVEK@40. --kill-at exports it as the
  # plain TORVEK, and the import library maps the decorated name that a compiler reading torvek.h
  # references (_TORVEK@40) to that plain export.
  target_link_options(torvek PRIVATE -Wl,--kill-at)
endif()

# A release DLL carries no symbol table: it is linked stripped, so that the file tested is the
# file shipped.
target_link_options(torvek PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)

# After every link: fail the build if anything but TORVEK ever leaks into the export table (one
# more dllexport, or none, makes ld export other symbols) or if the DLL needs a DLL that Windows
# does not ship (a runtime that was not linked statically).
set(_torvek_post_link
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${TORVEK_MINGW_OBJDUMP} -DDLL=$<TARGET_FILE:torvek>
          -P ${PROJECT_SOURCE_DIR}/cmake/CheckDllTables.cmake)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # ld's import library for a --kill-at DLL names the plain _TORVEK, which no 32-bit caller
  # references. dlltool -k writes one whose symbol is the decorated _TORVEK@40 that imports the
  # plain export, so MinGW programs can also link torvek.dll through torvek.h and -ltorvek.
  set(_torvek_x86_def ${CMAKE_CURRENT_BINARY_DIR}/torvek-x86-decorated.def)
  file(WRITE ${_torvek_x86_def} "LIBRARY torvek.dll\nEXPORTS\n    TORVEK@40\n")
  list(APPEND _torvek_post_link
    COMMAND ${TORVEK_MINGW_DLLTOOL} -k -D torvek.dll -d ${_torvek_x86_def}
            -l $<TARGET_LINKER_FILE:torvek>)
endif()
set(_stamp ${CMAKE_CURRENT_BINARY_DIR}/torvek_dll_post_link.stamp)
add_custom_command(OUTPUT ${_stamp}
  ${_torvek_post_link}
  COMMAND ${CMAKE_COMMAND} -E touch ${_stamp}
  DEPENDS torvek ${PROJECT_SOURCE_DIR}/cmake/CheckDllTables.cmake
  COMMENT "Checking the export and import tables of torvek.dll"
  VERBATIM)
add_custom_target(torvek_dll_post_link ALL DEPENDS ${_stamp})

# The elementary functions of torvek/portable_math.hpp: musl's, so that the native programs and the
# WebAssembly page (whose C library is musl) compute the same bits. On Linux x86-64 they come from
# musl's static library (Debian's musl-dev), renamed and linked into torvek_core by
# cmake/musl_math_object.py; the WebAssembly build calls its own C library; elsewhere the platform's
# C library serves and results may differ from the page's in the last bit.
set(torvek_musl_math_default OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$" AND NOT EMSCRIPTEN)
  set(torvek_musl_math_default ON)
endif()
option(TORVEK_MUSL_MATH "Take exp, log, sin, ... from musl's static library (same bits as the web page)"
       ${torvek_musl_math_default})

if(TORVEK_MUSL_MATH)
  find_file(TORVEK_MUSL_LIBC libc.a PATHS /usr/lib/x86_64-linux-musl /usr/lib/musl/lib /usr/local/musl/lib
            NO_DEFAULT_PATH DOC "musl's static C library (Debian: musl-dev)")
  if(NOT TORVEK_MUSL_LIBC)
    message(FATAL_ERROR "musl's static C library was not found (Debian: apt-get install musl-dev, or "
                        "scripts/install-deps.sh). torvek takes exp, log, sin, ... from it so that the "
                        "command line and the web page agree bit for bit; configure with "
                        "-DTORVEK_MUSL_MATH=OFF to use the system's C library instead.")
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(torvek_musl_functions exp log log10 pow sin cos tan acos atan hypot)
  set(torvek_musl_object ${PROJECT_BINARY_DIR}/musl_math/musl_math.o)
  add_custom_command(
    OUTPUT ${torvek_musl_object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/musl_math
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/musl_math_object.py
            ${TORVEK_MUSL_LIBC} ${torvek_musl_object} ${torvek_musl_functions}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/musl_math_object.py ${TORVEK_MUSL_LIBC}
    COMMENT "Linking musl's elementary functions for torvek/portable_math.hpp"
    VERBATIM)
  set_source_files_properties(${torvek_musl_object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(torvek_core PRIVATE ${torvek_musl_object})
  target_compile_definitions(torvek_core PRIVATE TORVEK_MUSL_MATH=1)
endif()

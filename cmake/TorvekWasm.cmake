# Settings for the WebAssembly build (the `web` preset, emscripten's toolchain), applied before the
# core's targets are made so that the core, the readers and the page's program share them.
#
# - C++ exceptions: the readers and the command line report errors by throwing; emscripten drops
#   catching unless it is asked for.
# - The standard library of the toolchain lacks a few C++20 pieces (see web/compat); they are filled
#   in by a header given to every C++ file, which needs fast_float's headers.
# - Header-only libraries installed for the host (fast_float, fmt, CLI11, nlohmann-json) are reached
#   through a folder of links to just their directories: adding the host's whole /usr/include would
#   put glibc's headers in front of the WebAssembly C library's.
set(TORVEK_WASM_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TORVEK_WASM_HEADERS})
foreach(entry "fast_float:fast_float/fast_float.h" "fmt:fmt/format.h" "CLI:CLI/CLI.hpp"
              "nlohmann:nlohmann/json.hpp")
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 dir)
  list(GET entry 1 probe)
  find_path(TORVEK_HOST_${dir}_INCLUDE ${probe} PATHS /usr/include /usr/local/include
            NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT TORVEK_HOST_${dir}_INCLUDE)
    message(FATAL_ERROR "torvek web: ${probe} not found; run scripts/install-deps.sh --all")
  endif()
  file(CREATE_LINK ${TORVEK_HOST_${dir}_INCLUDE}/${dir} ${TORVEK_WASM_HEADERS}/${dir} SYMBOLIC)
endforeach()

add_compile_options(-fexceptions
                    "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${PROJECT_SOURCE_DIR}/web/compat/libcxx_compat.hpp>"
                    "$<$<COMPILE_LANGUAGE:CXX>:-isystem${TORVEK_WASM_HEADERS}>")
add_link_options(-fexceptions)

# The web build's tests (web/CMakeLists.txt) run from the top of the build tree.
enable_testing()

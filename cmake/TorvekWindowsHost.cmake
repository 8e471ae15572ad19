# The Windows host test and the Linux program that writes what it must find.
#
# torvek_host_test (Windows builds): loads torvek.dll at run time as a host does and compares its
# results, bit for bit, with a cases file that torvek_make_expected (Linux builds) writes from
# libtorvek.so. windows/run_wine_tests.sh builds both sides and runs the host under wine.
if(NOT TARGET torvek)
  return()
endif()

if(WIN32)
  add_executable(torvek_host_test ${PROJECT_SOURCE_DIR}/windows/host_test.c)
  set_target_properties(torvek_host_test PROPERTIES OUTPUT_NAME host_test)
  # Only kernel32 and the C runtime: the host finds TORVEK with GetProcAddress, not by linking.
  target_compile_definitions(torvek_host_test PRIVATE __USE_MINGW_ANSI_STDIO=1)
  target_include_directories(torvek_host_test PRIVATE ${PROJECT_SOURCE_DIR}/windows)
  target_compile_options(torvek_host_test PRIVATE -Wall -Wextra)
  add_dependencies(torvek_host_test torvek)
else()
  add_executable(torvek_make_expected EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/windows/make_expected.c)
  target_include_directories(torvek_make_expected PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(torvek_make_expected PRIVATE -Wall -Wextra)
  target_link_libraries(torvek_make_expected PRIVATE torvek)
endif()

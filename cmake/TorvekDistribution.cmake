# Everything that turns the build into something others use: torvek.dll for Windows hosts, the
# installed tree (headers, libraries, command line, CMake package, pkg-config file) and the
# CPack packages made from it.
include(TorvekWindowsDll)
include(TorvekWindowsHost)
include(TorvekInstall)
include(TorvekPackaging)

# The installed tree and the packages are tested from the outside, as a consumer sees them. A
# sanitizer build is left out: consumers built without the sanitizer runtimes cannot load it.
if(TORVEK_BUILD_TESTS AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND NOT TORVEK_SANITIZE AND TARGET torvek)
  add_test(NAME install_tree
           COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/test_install.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER})
  add_test(NAME packages COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/test_packages.sh ${CMAKE_BINARY_DIR})
  # Both read the whole build tree through its install rules; one at a time.
  set_tests_properties(install_tree packages PROPERTIES LABELS packaging TIMEOUT 600
                       RESOURCE_LOCK torvek_install_rules)
endif()

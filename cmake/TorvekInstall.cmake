# The installed tree:
#
#   include/torvek/torvek.h            the C routine (and, off Windows, the C++ API headers)
#   lib/libtorvek.so* | bin/torvek.dll  the library hosts load (with lib/libtorvek.dll.a on Windows)
#   lib/libtorvek_cpp.a                 the C++ API: the core library (spectra, analyses, record readers)
#   bin/torvek                          the command line, when it is built
#   lib/python3/dist-packages/torvek/   the Python package, when the module is built (component
#                                       python; python/CMakeLists.txt)
#   lib/cmake/torvek/                   find_package(torvek): torvek::torvek (C), torvek::cpp (C++)
#   lib/pkgconfig/torvek.pc             the C library; torvek-cpp.pc for the C++ API
#   share/torvek/windows/torvek.def     (Windows) the export list, for hosts that make import libraries
#
# Every path inside the CMake package and the pkg-config files is relative to the file itself, so
# the tree can be moved or unpacked anywhere.
if(NOT TARGET torvek)
  return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TORVEK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/torvek CACHE STRING
    "Where the CMake package files of torvek are installed, relative to the prefix")
mark_as_advanced(TORVEK_INSTALL_CMAKEDIR)

install(TARGETS torvek EXPORT torvekTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/torvek/torvek.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/torvek)
set(_torvek_pc_files torvek)

if(WIN32)
  # Windows hosts get the DLL, its header and the export list; the C++ API is for Linux consumers.
  install(FILES ${PROJECT_SOURCE_DIR}/windows/torvek.def ${PROJECT_SOURCE_DIR}/docs/distribution.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/torvek/windows)
else()
  # The C++ API: the core library as it is built, one archive (libtorvek_cpp.a) and one imported
  # target, torvek::cpp.
  set_target_properties(torvek_core PROPERTIES OUTPUT_NAME torvek_cpp EXPORT_NAME cpp)
  target_include_directories(torvek_core INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS torvek_core EXPORT torvekTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

  file(GLOB _torvek_cpp_headers ${PROJECT_SOURCE_DIR}/include/torvek/*.hpp)
  install(FILES ${_torvek_cpp_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/torvek)
  list(APPEND _torvek_pc_files torvek-cpp)
endif()

if(TARGET torvek_cli)
  # OPTIONAL: a tree installed from a partial build (the library targets only) has no program.
  install(TARGETS torvek_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
endif()

# CMake package.
install(EXPORT torvekTargets NAMESPACE torvek:: DESTINATION ${TORVEK_INSTALL_CMAKEDIR}
        FILE torvekTargets.cmake)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/torvekConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/package/torvekConfig.cmake
  INSTALL_DESTINATION ${TORVEK_INSTALL_CMAKEDIR})
# Before 1.0 a minor release may change the C++ API, so only the same major.minor is compatible.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/package/torvekConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/torvekConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/package/torvekConfigVersion.cmake
        DESTINATION ${TORVEK_INSTALL_CMAKEDIR})

# pkg-config files whose prefix is found from their own location (${pcfiledir}).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  message(FATAL_ERROR "torvek: CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR must be relative "
                      "to the prefix for the pkg-config files to stay relocatable")
endif()
file(RELATIVE_PATH TORVEK_PC_PREFIX_FROM_PCFILEDIR "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
foreach(pc IN LISTS _torvek_pc_files)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# Packages made with CPack from the installed tree (cmake/TorvekInstall.cmake):
#   Linux:   torvek_<version>_<arch>.deb and torvek-<version>-Linux.tar.gz   (cpack in the build tree)
#   Windows: torvek-<version>-win64.zip / -win32.zip with bin/torvek.dll, lib/libtorvek.dll.a,
#            include/torvek/torvek.h and share/torvek/windows/torvek.def
if(NOT TARGET torvek OR NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_PACKAGE_NAME torvek)
set(CPACK_PACKAGE_VENDOR "torvek")
set(CPACK_PACKAGE_CONTACT "torvek maintainers <maintainers@torvek.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY torvek)
set(CPACK_SOURCE_GENERATOR "")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # The DLL is stripped when it is linked (cmake/TorvekWindowsDll.cmake), so the zip holds the very
  # file the wine tests ran.
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "${PROJECT_DESCRIPTION}\n The C library libtorvek.so exports one routine, TORVEK, that computes the\n constant-ductility strength spectrum (400 periods, 0.01 s to 4 s) of an\n elastic-perfectly-plastic oscillator; the package also holds the static C++ API,\n its headers, CMake and pkg-config files, and the torvek command line.")
  # Runtime dependencies of the library and the command line, read off the binaries.
  find_program(TORVEK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TORVEK_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
endif()

include(CPack)

# Packages made with CPack from the installed tree (cmake/TorvekInstall.cmake):
#   Linux:   torvek_<version>_<arch>.deb (library, headers, command line), python3-torvek_<version>_<arch>.deb
#            (the Python package, when the module is built) and torvek-<version>-Linux.tar.gz with both
#            (cpack in the build tree)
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
  # Runtime dependencies of the library and the command line, read off the binaries.
  find_program(TORVEK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TORVEK_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
  # One .deb per install component: torvek (library, headers, command line) and, when the module
  # is built, python3-torvek (the Python package, for the one Python minor version it was built for).
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME torvek)
  # The command line loads cairo only to draw a PNG plot (cli/cairo_library.hpp), so the binaries do
  # not show it to dpkg-shlibdeps; it is recommended rather than required, since tables and SVG plots
  # need nothing of it.
  if(TARGET torvek_cli)
    set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS libcairo2)
  endif()
  # Per component, CPack puts the summary line first and indents each line of the body itself.
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
      "The C library libtorvek.so exports one routine, TORVEK, that computes the\nconstant-ductility strength spectrum (400 periods, 0.01 s to 4 s) of an\nelastic-perfectly-plastic oscillator; the package also holds the static C++ API,\nits headers, CMake and pkg-config files, and the torvek command line.")
  get_property(_torvek_python_version GLOBAL PROPERTY TORVEK_PYTHON_VERSION)
  if(_torvek_python_version)
    string(REPLACE "." ";" _torvek_python_parts "${_torvek_python_version}")
    list(GET _torvek_python_parts 0 _torvek_python_major)
    list(GET _torvek_python_parts 1 _torvek_python_minor)
    math(EXPR _torvek_python_next "${_torvek_python_minor} + 1")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-torvek)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION
        "The Python package torvek computes strength spectra of an elastic-perfectly-plastic\noscillator from numpy arrays or ground-motion record files, bit for bit as the\nC routine TORVEK does.")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "python3 (>= ${_torvek_python_version}), python3 (<< ${_torvek_python_major}.${_torvek_python_next}), python3-numpy")
    if(NOT TORVEK_DPKG_SHLIBDEPS)
      string(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS ", libc6, libstdc++6, libgcc-s1")
    endif()
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-pandas, python3-matplotlib, python3-distributed")
  endif()
endif()

include(CPack)

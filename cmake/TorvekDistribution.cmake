# Everything that turns the build into something others use: torvek.dll for Windows hosts, the
# installed tree (headers, libraries, command line, CMake package, pkg-config file) and the
# CPack packages made from it.
include(TorvekWindowsDll)
include(TorvekWindowsHost)

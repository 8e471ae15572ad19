#include "driver/fatal_error.hpp"

#include <cstdio>
#include <cstdlib>

namespace torvek {

[[noreturn]] void fatal_error(int code, const char* text) {
  std::fprintf(stderr, "torvek: severe (%d): %s\n", code, text);
  std::fflush(stderr);
  std::exit(code);
}

}  // namespace torvek

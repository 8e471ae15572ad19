/*
 * Opens the cairo shared library on the first request, looks up each listed function by name and
 * hands out one process-wide table of pointers. The outcome is kept in a static, so a failed load
 * is not tried again and later callers get the same reason.
 */
#include "cairo_library.hpp"

#include <dlfcn.h>

namespace torvek::cli {
namespace {

struct Loaded {
  CairoLibrary functions;
  bool ok = false;
  std::string why;
};

Loaded load() {
  Loaded out;
  // Never closed: fontconfig's caches, which cairo's text fills, live until the process ends.
  void* handle = ::dlopen(kCairoLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror() may return null, and a std::string must not be built from null.
    const char* error = ::dlerror();
    out.why = error != nullptr ? error : kCairoLibraryName;
    return out;
  }
// Returns from load() at the first missing symbol with ok still false, so a partly filled table is
// never handed out.
#define TORVEK_CAIRO_RESOLVE(name)                                                     \
  out.functions.name =                                                                 \
      reinterpret_cast<decltype(out.functions.name)>(::dlsym(handle, "cairo_" #name)); \
  if (out.functions.name == nullptr) {                                                 \
    out.why = std::string(kCairoLibraryName) + " has no cairo_" #name;                 \
    return out;                                                                        \
  }
  TORVEK_CAIRO_FUNCTIONS(TORVEK_CAIRO_RESOLVE)
#undef TORVEK_CAIRO_RESOLVE
  out.ok = true;
  return out;
}

}  // namespace

const CairoLibrary* cairo_library(std::string* why) {
  static const Loaded loaded = load();
  if (!loaded.ok && why != nullptr) *why = loaded.why;
  return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace torvek::cli

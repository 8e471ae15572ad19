// The cairo functions the PNG back end draws with, loaded from the shared library the first time a
// PNG is asked for.
//
// Linked directly, cairo brings some twenty libraries (pixman, fontconfig, freetype, libpng, X11
// and xcb among them) that the dynamic loader maps and relocates on every start of the program,
// several times what the rest of a `torvek --version` costs, paid by every table that is written
// without a PNG. Loaded on demand, they cost only the commands that draw one. The declarations
// still come from cairo's own header, so each pointer has the exact type of the function it holds.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

namespace torvek::cli {

// Every cairo function plot_png.cc calls (PNG and PDF), by its name without the "cairo_" prefix.
#define TORVEK_CAIRO_FUNCTIONS(X)                                                                 \
  X(arc)                                                                                          \
  X(close_path)                                                                                   \
  X(create) X(destroy) X(fill) X(fill_preserve) X(image_surface_create) X(line_to)                \
      X(pdf_surface_create_for_stream) X(pdf_surface_set_metadata) X(show_page) X(surface_finish) \
          X(surface_status) X(move_to) X(new_path) X(new_sub_path) X(rectangle) X(restore)        \
              X(rotate) X(save) X(scale) X(select_font_face) X(set_dash) X(set_font_size)         \
                  X(set_line_join) X(set_line_width) X(set_source_rgb) X(set_source_rgba)         \
                      X(show_text) X(status) X(stroke) X(surface_destroy) X(surface_flush)        \
                          X(surface_write_to_png_stream) X(text_extents) X(translate)

struct CairoLibrary {
#define TORVEK_CAIRO_POINTER(name) decltype(&::cairo_##name) name = nullptr;
  TORVEK_CAIRO_FUNCTIONS(TORVEK_CAIRO_POINTER)
#undef TORVEK_CAIRO_POINTER
};

// The library's soname, as its Debian package (libcairo2) installs it.
inline constexpr const char* kCairoLibraryName = "libcairo.so.2";

// The functions, loaded once per process (thread-safe); nullptr when the library cannot be loaded
// or lacks one of them, and then `why` (if given) says what the loader reported.
const CairoLibrary* cairo_library(std::string* why = nullptr);

}  // namespace torvek::cli

// PNG plots are drawn with cairo, which is not part of the WebAssembly build; the page shows the
// SVG plot. A --plot FILE.png in the browser is refused before any work, with the reason below, the
// way the native program refuses it where cairo cannot be loaded. These are the entry points
// cli/plot_png.cc defines for the native program.
#include <cerrno>

#include "plot.hpp"

namespace torvek::cli {

std::string png_unavailable() {
  return "PNG plots are not drawn in the browser; write the plot as .svg";
}

bool write_png(double, double, const Drawing&, std::FILE*) {
  errno = ENOTSUP;
  return false;
}

bool write_png(double, double, double, const Drawing&, std::FILE*) {
  errno = ENOTSUP;
  return false;
}

bool write_png(const PlotModel&, std::FILE*) {
  errno = ENOTSUP;
  return false;
}

// PDF figures go through cairo too (plot_png.cc): refused the same way.
bool write_pdf(double, double, const Drawing&, std::FILE*) {
  errno = ENOTSUP;
  return false;
}

bool write_pdf(double, double, double, const Drawing&, std::FILE*) {
  errno = ENOTSUP;
  return false;
}

bool write_pdf(const PlotModel&, std::FILE*) {
  errno = ENOTSUP;
  return false;
}

}  // namespace torvek::cli

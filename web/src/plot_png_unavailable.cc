// PNG plots are drawn with cairo, which is not part of the WebAssembly build; the page shows the
// SVG plot. A --plot FILE.png in the browser fails as a write error naming the file ("not
// supported"), the way the command line reports any plot it cannot write. These are the entry
// points cli/plot_png.cc defines for the native program.
#include <cerrno>

#include "plot.hpp"

namespace torvek::cli {

bool write_png(double, double, const Drawing&, std::FILE*) {
  errno = ENOTSUP;
  return false;
}

bool write_png(const PlotModel&, std::FILE*) {
  errno = ENOTSUP;
  return false;
}

}  // namespace torvek::cli

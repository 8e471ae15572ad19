// The PNG back end: the same drawing calls on a cairo image surface, through the cairo functions
// loaded when the first PNG is drawn (cairo_library.hpp).
#include <cerrno>
#include <cmath>
#include <memory>
#include <numbers>

#include "cairo_library.hpp"
#include "plot.hpp"

namespace torvek::cli {
namespace {

// Drawn at 1.5 times the SVG's size so that text and thin lines stay sharp on a high-density
// screen.
constexpr double kScale = 1.5;
constexpr const char* kFontFamily = "DejaVu Sans";

// Paints on a context it only borrows: the library and the context must outlive it. Coordinates
// arrive in drawing units, because the caller has already scaled the context. Cairo keeps one
// current path per context, so each drawing method leaves it empty for the next.
class CairoCanvas final : public Canvas {
 public:
  CairoCanvas(const CairoLibrary& cairo, cairo_t* cr) : cairo_(cairo), cr_(cr) {}

  // Groups carry only a class and attributes, which have no counterpart in the painted picture.
  void begin_group(std::string_view, const Attributes&) override {}
  void end_group() override {}

  void rect(double x, double y, double w, double h, const Colour* fill,
            const Stroke* stroke) override {
    cairo_.rectangle(cr_, x, y, w, h);
    if (fill) {
      set_colour(*fill);
      if (stroke) {
        // A plain fill would consume the path and leave the stroke below nothing to outline.
        cairo_.fill_preserve(cr_);
      } else {
        cairo_.fill(cr_);
      }
    }
    if (stroke) {
      apply(*stroke);
      cairo_.stroke(cr_);
    }
    // With neither fill nor stroke the rectangle is still pending, and the next shape painted
    // would include it.
    cairo_.new_path(cr_);
  }

  void line(Point a, Point b, const Stroke& stroke) override {
    cairo_.move_to(cr_, a.x, a.y);
    cairo_.line_to(cr_, b.x, b.y);
    apply(stroke);
    cairo_.stroke(cr_);
  }

  void polylines(const std::vector<std::vector<Point>>& runs, const Stroke& stroke) override {
    for (const auto& run : runs) {
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (i == 0) {
          // Each run starts with a move, so a single stroke paints them all and leaves the gaps
          // between them open. A run of one point adds no segment.
          cairo_.move_to(cr_, run[i].x, run[i].y);
        } else {
          cairo_.line_to(cr_, run[i].x, run[i].y);
        }
      }
    }
    apply(stroke);
    // Cairo's default mitred corner would carry a sharp peak beyond its data point.
    cairo_.set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_.stroke(cr_);
  }

  void polygon(const std::vector<Point>& points, const Colour& fill, double opacity) override {
    if (points.empty()) return;
    cairo_.new_path(cr_);
    cairo_.move_to(cr_, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_.line_to(cr_, points[i].x, points[i].y);
    cairo_.close_path(cr_);
    cairo_.set_source_rgba(cr_, fill.r, fill.g, fill.b, opacity);
    cairo_.fill(cr_);
  }

  void dot(Point c, double radius, const Colour& fill) override {
    // An arc is joined to an existing current point by a straight line; a new sub-path rules that
    // out.
    cairo_.new_sub_path(cr_);
    cairo_.arc(cr_, c.x, c.y, radius, 0, 2 * std::numbers::pi);
    set_colour(fill);
    cairo_.fill(cr_);
  }

  void text(Point at, std::string_view text, double size, Anchor anchor, bool vertical, bool bold,
            std::string_view) override {
    // Cairo takes a null-terminated string, which a string_view does not promise. The bytes must
    // be well-formed UTF-8: otherwise the context enters an error state and the writers below
    // return false.
    const std::string s(text);
    cairo_.select_font_face(cr_, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                            bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_.set_font_size(cr_, size);
    cairo_text_extents_t ext;
    cairo_.text_extents(cr_, s.c_str(), &ext);
    double shift = 0;
    // The shift uses the advance, not the inked width. For an advance of 60, the text starts 30
    // before the anchor point when centred and 60 before it when end-anchored.
    if (anchor == Anchor::middle) shift = ext.x_advance / 2;
    if (anchor == Anchor::end) shift = ext.x_advance;
    cairo_.save(cr_);
    cairo_.translate(cr_, at.x, at.y);
    if (vertical) cairo_.rotate(cr_, -std::numbers::pi / 2);
    // The shift follows the rotation, so it runs along the text in either direction. Vertical text
    // centred at y = 300 with an advance of 60 starts at y = 330 and reads upwards to 270.
    cairo_.move_to(cr_, -shift, 0);
    set_colour({0, 0, 0});
    cairo_.show_text(cr_, s.c_str());
    cairo_.restore(cr_);
    // The path is not part of what save and restore cover, and show_text leaves a current point
    // behind.
    cairo_.new_path(cr_);
  }

 private:
  void set_colour(const Colour& c) { cairo_.set_source_rgb(cr_, c.r, c.g, c.b); }
  void apply(const Stroke& s) {
    set_colour(s.colour);
    cairo_.set_line_width(cr_, s.width);
    // Set for every stroke, since the dash stays on the context: a count of zero turns an earlier
    // pattern off.
    cairo_.set_dash(cr_, s.dash.empty() ? nullptr : s.dash.data(), static_cast<int>(s.dash.size()),
                    0);
  }

  const CairoLibrary& cairo_;
  cairo_t* cr_;
};

// Cairo's output callback, with the FILE as closure. A short write becomes a cairo error, which is
// how a full disk reaches the return value of write_png and write_pdf.
cairo_status_t write_chunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::FILE*>(closure);
  return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS
                                                     : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::string png_unavailable() {
  std::string why;
  if (cairo_library(&why) != nullptr) return {};
  return "PNG plots are drawn with cairo, which could not be loaded (" + why +
         "); install it (Debian: libcairo2) or write the plot as .svg";
}

bool write_png(double width, double height, const Drawing& draw, std::FILE* out) {
  return write_png(width, height, kScale, draw, out);
}

bool write_png(double width, double height, double pixels_per_unit, const Drawing& draw,
               std::FILE* out) {
  // Hides the constant of the same name: from here on kScale is the caller's resolution.
  const double kScale = pixels_per_unit;
  const CairoLibrary* cairo = cairo_library();
  if (cairo == nullptr) {
    // Gives the caller a reason for the failure when no write was attempted.
    errno = ENOTSUP;
    return false;
  }
  // Pixels are whole, so sizes are rounded: 1000 x 620 units at 1.5 give 1500 x 930, and a width
  // of 333 gives 500, not 499.
  const int w = static_cast<int>(std::lround(width * kScale));
  const int h = static_cast<int>(std::lround(height * kScale));
  // Declared before the context, and so destroyed after it.
  std::unique_ptr<cairo_surface_t, decltype(cairo->surface_destroy)> surface(
      cairo->image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo->surface_destroy);
  std::unique_ptr<cairo_t, decltype(cairo->destroy)> cr(cairo->create(surface.get()),
                                                        cairo->destroy);
  cairo->scale(cr.get(), kScale, kScale);
  CairoCanvas canvas(*cairo, cr.get());
  draw(canvas);
  cairo->surface_flush(surface.get());
  // A cairo error sticks to its context and turns later calls into no-ops, so one check after
  // drawing covers them all, a surface that could not be created included.
  if (cairo->status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  return cairo->surface_write_to_png_stream(surface.get(), write_chunk, out) ==
         CAIRO_STATUS_SUCCESS;
}

// A PDF page of the drawing: vector paths and cairo's embedded subsets of the fonts, at half the
// drawing's units in points (the 1000-unit plot is 500 pt, about 17.6 cm, wide: a report page's
// width). The creation date is left out so that the same figure gives the same file.
bool write_pdf(double width, double height, const Drawing& draw, std::FILE* out) {
  return write_pdf(width, height, 0.5, draw, out);
}

bool write_pdf(double width, double height, double points_per_unit, const Drawing& draw,
               std::FILE* out) {
  const CairoLibrary* cairo = cairo_library();
  if (cairo == nullptr) {
    errno = ENOTSUP;
    return false;
  }
  const double kPoints = points_per_unit;
  // The document goes to `out` in pieces as cairo produces them, so the stream must stay open
  // until the surface is finished.
  std::unique_ptr<cairo_surface_t, decltype(cairo->surface_destroy)> surface(
      cairo->pdf_surface_create_for_stream(write_chunk, out, width * kPoints, height * kPoints),
      cairo->surface_destroy);
  cairo->pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, "");
  cairo->pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "torvek");
  {
    // The inner block releases the context before the surface is finished.
    std::unique_ptr<cairo_t, decltype(cairo->destroy)> cr(cairo->create(surface.get()),
                                                          cairo->destroy);
    cairo->scale(cr.get(), kPoints, kPoints);
    CairoCanvas canvas(*cairo, cr.get());
    draw(canvas);
    cairo->show_page(cr.get());
    if (cairo->status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  }
  // Finishing writes what is left of the document, so only the status read after it shows whether
  // every write succeeded.
  cairo->surface_finish(surface.get());
  return cairo->surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

// The lambda may hold the plot by reference because drawing ends before write_pdf returns. A plot
// of 1000 x 620 units becomes a page of 500 x 310 points.
bool write_pdf(const PlotModel& plot, std::FILE* out) {
  return write_pdf(
      plot.width, plot.height, [&](Canvas& canvas) { draw_plot(plot, canvas); }, out);
}

bool write_png(const PlotModel& plot, std::FILE* out) {
  return write_png(
      plot.width, plot.height, [&](Canvas& canvas) { draw_plot(plot, canvas); }, out);
}

}  // namespace torvek::cli

// The PNG back end: the same drawing calls on a cairo image surface.
#include <cairo.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "plot.hpp"

namespace torvek::cli {
namespace {

// Drawn at 1.5 times the SVG's size so that text and thin lines stay sharp on a high-density screen.
constexpr double kScale = 1.5;
constexpr const char* kFontFamily = "DejaVu Sans";

class CairoCanvas final : public Canvas {
 public:
  explicit CairoCanvas(cairo_t* cr) : cr_(cr) {}

  void begin_group(std::string_view, const Attributes&) override {}
  void end_group() override {}

  void rect(double x, double y, double w, double h, const Colour* fill, const Stroke* stroke) override {
    cairo_rectangle(cr_, x, y, w, h);
    if (fill) {
      set_colour(*fill);
      if (stroke) {
        cairo_fill_preserve(cr_);
      } else {
        cairo_fill(cr_);
      }
    }
    if (stroke) {
      apply(*stroke);
      cairo_stroke(cr_);
    }
    cairo_new_path(cr_);
  }

  void line(Point a, Point b, const Stroke& stroke) override {
    cairo_move_to(cr_, a.x, a.y);
    cairo_line_to(cr_, b.x, b.y);
    apply(stroke);
    cairo_stroke(cr_);
  }

  void polylines(const std::vector<std::vector<Point>>& runs, const Stroke& stroke) override {
    for (const auto& run : runs) {
      for (std::size_t i = 0; i < run.size(); ++i) {
        if (i == 0) {
          cairo_move_to(cr_, run[i].x, run[i].y);
        } else {
          cairo_line_to(cr_, run[i].x, run[i].y);
        }
      }
    }
    apply(stroke);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr_);
  }

  void polygon(const std::vector<Point>& points, const Colour& fill, double opacity) override {
    if (points.empty()) return;
    cairo_new_path(cr_);
    cairo_move_to(cr_, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
    cairo_close_path(cr_);
    cairo_set_source_rgba(cr_, fill.r, fill.g, fill.b, opacity);
    cairo_fill(cr_);
  }

  void dot(Point c, double radius, const Colour& fill) override {
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, c.x, c.y, radius, 0, 2 * std::numbers::pi);
    set_colour(fill);
    cairo_fill(cr_);
  }

  void text(Point at, std::string_view text, double size, Anchor anchor, bool vertical, bool bold,
            std::string_view) override {
    const std::string s(text);
    cairo_select_font_face(cr_, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, s.c_str(), &ext);
    double shift = 0;
    if (anchor == Anchor::middle) shift = ext.x_advance / 2;
    if (anchor == Anchor::end) shift = ext.x_advance;
    cairo_save(cr_);
    cairo_translate(cr_, at.x, at.y);
    if (vertical) cairo_rotate(cr_, -std::numbers::pi / 2);
    cairo_move_to(cr_, -shift, 0);
    set_colour({0, 0, 0});
    cairo_show_text(cr_, s.c_str());
    cairo_restore(cr_);
    cairo_new_path(cr_);
  }

 private:
  void set_colour(const Colour& c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
  void apply(const Stroke& s) {
    set_colour(s.colour);
    cairo_set_line_width(cr_, s.width);
    cairo_set_dash(cr_, s.dash.empty() ? nullptr : s.dash.data(), static_cast<int>(s.dash.size()), 0);
  }

  cairo_t* cr_;
};

cairo_status_t write_chunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::FILE*>(closure);
  return std::fwrite(data, 1, length, out) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool write_png(double width, double height, const Drawing& draw, std::FILE* out) {
  const int w = static_cast<int>(std::lround(width * kScale));
  const int h = static_cast<int>(std::lround(height * kScale));
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h), cairo_surface_destroy);
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_scale(cr.get(), kScale, kScale);
  CairoCanvas canvas(cr.get());
  draw(canvas);
  cairo_surface_flush(surface.get());
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return false;
  return cairo_surface_write_to_png_stream(surface.get(), write_chunk, out) == CAIRO_STATUS_SUCCESS;
}

bool write_png(const PlotModel& plot, std::FILE* out) {
  return write_png(plot.width, plot.height, [&](Canvas& canvas) { draw_plot(plot, canvas); }, out);
}

}  // namespace torvek::cli

// The SVG back end: the document is written as text, one element per drawing call.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "plot.hpp"

namespace torvek::cli {
namespace {

// Text reaches the canvas as well-formed UTF-8 (make_plot sees to it); only XML's own characters
// need escaping.
void escape_xml(std::string& out, std::string_view text) {
  // Works a byte at a time: every byte of a multi-byte UTF-8 character is 0x80 or more, so none
  // can match a case below.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // The cast to unsigned char matters where char is signed: a UTF-8 byte of 0x80 or more would
      // be negative there, pass the < 0x20 test and turn into '?'. Tab, newline and carriage
      // return are kept because XML allows them.
      default:
        // XML 1.0 has no place for other control characters, even escaped.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += '?';
        } else {
          out += c;
        }
    }
  }
}

std::string colour(const Colour& c) {
  // Clamping comes before scaling, so a channel outside 0 to 1 still gives two hex digits: 0.5
  // becomes 127.5, rounds to 128 and prints as 80, and 1.2 prints as ff.
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return fmt::format("#{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b));
}

// The result starts with a space so that it can follow the closing quote of the previous attribute
// directly. An empty dash list leaves the dash attribute out, which SVG draws as a solid line.
std::string stroke_attributes(const Stroke& s) {
  std::string a = fmt::format(R"( stroke="{}" stroke-width="{:.2f}")", colour(s.colour), s.width);
  if (!s.dash.empty()) a += fmt::format(R"( stroke-dasharray="{}")", fmt::join(s.dash, " "));
  return a;
}

// Appends to a string owned by the caller, which must outlive the canvas. The root element is
// written by render_svg around the drawing calls, so every element here is nested at least one
// level deep.
class SvgCanvas final : public Canvas {
 public:
  explicit SvgCanvas(std::string& out) : out_(out) {}

  void begin_group(std::string_view cls, const Attributes& attributes) override {
    indent();
    out_ += "<g class=\"";
    escape_xml(out_, cls);
    out_ += '"';
    // Only the value is escaped; the key is written as it is and so has to be a valid XML
    // attribute name already.
    for (const auto& [key, value] : attributes) {
      out_ += fmt::format(" {}=\"", key);
      escape_xml(out_, value);
      out_ += '"';
    }
    out_ += ">\n";
    ++depth_;
  }

  void end_group() override {
    // The depth drops before the indent is written, so that the closing tag lines up with its
    // opening tag. Each call must pair with an earlier begin_group.
    --depth_;
    indent();
    out_ += "</g>\n";
  }

  // A null fill is written as "none", since SVG would otherwise paint the shape black; a null
  // stroke needs no attribute because SVG draws no outline by default.
  void rect(double x, double y, double w, double h, const Colour* fill,
            const Stroke* stroke) override {
    indent();
    out_ += fmt::format(R"(<rect x="{:.2f}" y="{:.2f}" width="{:.2f}" height="{:.2f}" fill="{}")",
                        x, y, w, h, fill ? colour(*fill) : "none");
    if (stroke) out_ += stroke_attributes(*stroke);
    out_ += "/>\n";
  }

  void line(Point a, Point b, const Stroke& stroke) override {
    indent();
    out_ +=
        fmt::format(R"(<line x1="{:.2f}" y1="{:.2f}" x2="{:.2f}" y2="{:.2f}")", a.x, a.y, b.x, b.y);
    out_ += stroke_attributes(stroke);
    out_ += "/>\n";
  }

  // All runs go into one path element. Each run starts with its own M, which lifts the pen, so
  // gaps between runs stay open: runs (0,0),(1,1) and (3,3),(4,4) give "M0.00,0.00 L1.00,1.00
  // M3.00,3.00 L4.00,4.00". An empty run adds at most a space.
  void polylines(const std::vector<std::vector<Point>>& runs, const Stroke& stroke) override {
    indent();
    out_ += "<path d=\"";
    bool first_run = true;
    for (const auto& run : runs) {
      if (!first_run) out_ += ' ';
      first_run = false;
      for (std::size_t i = 0; i < run.size(); ++i) {
        out_ += fmt::format("{}{}{:.2f},{:.2f}", i == 0 ? "M" : "L", "", run[i].x, run[i].y);
        if (i + 1 < run.size()) out_ += ' ';
      }
    }
    out_ += R"(" fill="none" stroke-linejoin="round")";
    out_ += stroke_attributes(stroke);
    out_ += "/>\n";
  }

  void polygon(const std::vector<Point>& points, const Colour& fill, double opacity) override {
    indent();
    out_ += "<path d=\"";
    for (std::size_t i = 0; i < points.size(); ++i) {
      out_ += fmt::format("{}{:.2f},{:.2f} ", i == 0 ? "M" : "L", points[i].x, points[i].y);
    }
    // The Z closes the outline from the last point back to the first, so callers need not repeat
    // the first point.
    out_ +=
        fmt::format(R"(Z" fill="{}" fill-opacity="{:.3g}" stroke="none"/>)", colour(fill), opacity);
    out_ += '\n';
  }

  void dot(Point c, double radius, const Colour& fill) override {
    indent();
    out_ += fmt::format(R"(<circle cx="{:.2f}" cy="{:.2f}" r="{:.2f}" fill="{}"/>)", c.x, c.y,
                        radius, colour(fill));
    out_ += '\n';
  }

  void text(Point at, std::string_view text, double size, Anchor anchor, bool vertical, bool bold,
            std::string_view cls) override {
    indent();
    // Indexed by the numeric value of Anchor, so the order here must follow the order of its
    // enumerators.
    static constexpr std::string_view kAnchor[] = {"start", "middle", "end"};
    out_ += fmt::format(R"(<text x="{:.2f}" y="{:.2f}" font-size="{:g}" text-anchor="{}")", at.x,
                        at.y, size, kAnchor[static_cast<int>(anchor)]);
    // The rotation is about the text's own anchor point, so x and y mean the same for vertical
    // text, which reads upwards.
    if (vertical) out_ += fmt::format(" transform=\"rotate(-90 {:.2f} {:.2f})\"", at.x, at.y);
    if (bold) out_ += R"( font-weight="bold")";
    if (!cls.empty()) out_ += fmt::format(R"( class="{}")", cls);
    out_ += '>';
    escape_xml(out_, text);
    out_ += "</text>\n";
  }

 private:
  void indent() { out_.append(static_cast<std::size_t>(2 * depth_), ' '); }

  std::string& out_;
  int depth_ = 1;
};

}  // namespace

std::string render_svg(double width, double height, std::string_view title, const Drawing& draw) {
  std::string out;
  out += R"(<?xml version="1.0" encoding="UTF-8"?>)";
  out += '\n';
  // The view box repeats the width and height, so one drawing unit is one SVG pixel and the canvas
  // coordinates need no scaling.
  out += fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0:g}" height="{1:g}" viewBox="0 0 {0:g} {1:g}" )"
      R"(font-family="DejaVu Sans, Verdana, Arial, sans-serif">)",
      width, height);
  out += "\n  <title>";
  escape_xml(out, title);
  out += "</title>\n";
  SvgCanvas canvas(out);
  draw(canvas);
  out += "</svg>\n";
  return out;
}

std::string render_svg(const PlotModel& plot) {
  return render_svg(plot.width, plot.height, plot.title,
                    [&](Canvas& canvas) { draw_plot(plot, canvas); });
}

}  // namespace torvek::cli

// The plot's model, built from hand-made tables: what each kind of plot draws (a suite's median and
// band are the statistics of the records' values), its axes, colours and legend.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include <gtest/gtest.h>

#include "elastic_plot.hpp"
#include "plot.hpp"
#include "plot_marks.hpp"
#include "report_figure.hpp"
#include "result_table.hpp"

namespace torvek::cli {
namespace {

// A table of `records` records (in g) at three periods, one row per record, ductility and
// period; Cy of record r at ductility mu and period index k is value(r, mu, k).
SpectrumTable table_of(std::size_t records, std::vector<double> ductility,
                       double (*value)(std::size_t, double, int),
                       std::vector<double> damping = {0.05}) {
  SpectrumTable t;
  for (std::size_t r = 0; r < records; ++r) t.records.push_back({"rec" + std::to_string(r)});
  t.damping = damping;
  t.ductility = ductility;
  t.has_reduction = std::find(ductility.begin(), ductility.end(), 1.0) != ductility.end();
  for (std::size_t r = 0; r < records; ++r) {
    for (double xi : damping) {
      for (double mu : ductility) {
        for (int k = 0; k < 3; ++k) {
          SpectrumRow row;
          row.record = r;
          row.damping = xi;
          row.ductility = mu;
          row.period = 0.5 * (k + 1);
          const double cy = value(r, mu, k);
          row.found = std::isfinite(cy);
          if (row.found) {
            row.cy = cy;
            row.strength = cy * 9.80665;  // the table's strengths are in m/s2
            row.reduction = value(r, 1.0, k) / cy;
            const double omega = 2 * 3.141592653589793 / row.period;
            row.dy = cy * 9.80665 / (omega * omega);
          }
          t.rows.push_back(row);
        }
      }
    }
  }
  return t;
}

// Record r has Cy = (r + 1) / (mu (k + 1)); record 2 is abandoned at the middle period.
double spread(std::size_t r, double mu, int k) {
  if (r == 2 && k == 1) return NAN;
  return static_cast<double>(r + 1) / (mu * (k + 1));
}

TEST(PlotModel, SuiteDrawsGreyRecordsUnderTheMedianAndBandOfEachDuctility) {
  const SpectrumTable t = table_of(5, {1, 2}, spread);
  const PlotModel plot = make_plot(t);
  std::size_t records = 0;
  std::vector<const Series*> medians;
  for (const Series& s : plot.series) {
    if (s.kind == "record") {
      ++records;
      EXPECT_TRUE(medians.empty()) << "a record drawn over a median";
      EXPECT_LT(s.stroke.width, 1.0);
      EXPECT_EQ(s.stroke.colour.r, s.stroke.colour.g);  // grey
    } else {
      ASSERT_EQ(s.kind, "median");
      medians.push_back(&s);
    }
  }
  EXPECT_EQ(records, 5u * 2u);
  ASSERT_EQ(medians.size(), 2u);
  ASSERT_EQ(plot.bands.size(), 2u);
  for (std::size_t m = 0; m < 2; ++m) {
    const double mu = t.ductility[m];
    const Series& median = *medians[m];
    EXPECT_EQ(median.ductility, mu);
    // Periods 0.5 and 1.5 have five values, 1.0 has four (record 2 abandoned there).
    ASSERT_EQ(median.runs.size(), 1u);
    ASSERT_EQ(median.runs[0].size(), 3u);
    EXPECT_DOUBLE_EQ(median.runs[0][0].y, 3 / mu);                    // of 1..5 / mu
    EXPECT_DOUBLE_EQ(median.runs[0][1].y, (2 + 4) / 2.0 / (2 * mu));  // of {1, 2, 4, 5} / (2 mu)
    EXPECT_DOUBLE_EQ(median.runs[0][2].y, 3 / (3 * mu));
    // The band: p84 along the top from the left, p16 back along the bottom.
    ASSERT_EQ(plot.bands[m].polygons.size(), 1u);
    const auto& polygon = plot.bands[m].polygons[0];
    ASSERT_EQ(polygon.size(), 6u);
    EXPECT_DOUBLE_EQ(polygon[0].y, (4 + 0.36 * 1) / mu);  // h = 4 * 0.84 = 3.36 over 1..5
    EXPECT_DOUBLE_EQ(polygon[5].y, (1 + 0.64 * 1) / mu);  // h = 4 * 0.16 = 0.64
    EXPECT_DOUBLE_EQ(polygon[3].x, 1.5);
    EXPECT_EQ(plot.bands[m].fill.r, median.stroke.colour.r);
  }
  EXPECT_NE(medians[0]->stroke.colour.r + medians[0]->stroke.colour.g * 2,
            medians[1]->stroke.colour.r + medians[1]->stroke.colour.g * 2);
  // The key: the grey records, the band, then one median line per ductility.
  std::vector<std::string> legend;
  for (const LegendRow& row : plot.legend) legend.push_back(row.text);
  EXPECT_EQ(legend, (std::vector<std::string>{"5 records, one curve each", "16–84 % of the records",
                                              "Median over the records", "ξ = 5 %, μ = 1",
                                              "ξ = 5 %, μ = 2"}));
}

TEST(PlotModel, ManyCurvesGetColoursOfTheirOwnAndAllFitTheLegend) {
  const SpectrumTable t = table_of(2, {1, 1.5, 2, 3, 4, 5, 6, 8}, spread, {0.02, 0.05, 0.1});
  const PlotModel plot = make_plot(t);
  ASSERT_EQ(plot.series.size(), 2u * 3u * 8u);
  // Colour tells record and ductility apart, the dash the damping: no (colour, dash) pair twice.
  std::set<std::tuple<double, double, double, std::vector<double>>> looks;
  for (const Series& s : plot.series)
    looks.insert({s.stroke.colour.r, s.stroke.colour.g, s.stroke.colour.b, s.stroke.dash});
  EXPECT_EQ(looks.size(), plot.series.size());
  EXPECT_EQ(plot.legend.size(), 2u + 48u);  // two record titles and every curve
  EXPECT_GE(plot.height, 48 + 20.0 * static_cast<double>(plot.legend.size()));
}

// Drawing calls, by the group they are made in: enough to see what reaches the page.
class RecordingCanvas final : public Canvas {
 public:
  struct Call {
    std::string group, kind;
    std::size_t pieces = 0;  // a polylines call's runs, a polygon's points
    double width = 0, opacity = 0;
  };
  std::vector<Call> calls;
  void begin_group(std::string_view cls, const Attributes&) override { groups_.emplace_back(cls); }
  void end_group() override { groups_.pop_back(); }
  void rect(double, double, double, double, const Colour*, const Stroke*) override {}
  void line(Point, Point, const Stroke& s) override { add("line", 1, s.width, 1); }
  void polylines(const std::vector<std::vector<Point>>& runs, const Stroke& s) override {
    add("polylines", runs.size(), s.width, 1);
  }
  void polygon(const std::vector<Point>& p, const Colour&, double opacity) override {
    add("polygon", p.size(), 0, opacity);
  }
  void dot(Point, double, const Colour&) override { add("dot", 1, 0, 1); }
  void text(Point, std::string_view, double, Anchor, bool, bool, std::string_view) override {}

 private:
  void add(const char* kind, std::size_t pieces, double width, double opacity) {
    calls.push_back({groups_.empty() ? "" : groups_.back(), kind, pieces, width, opacity});
  }
  std::vector<std::string> groups_;
};

// In a greyscale print the colours may meet in one grey: within the palette every curve also has
// a marker shape of its own (and each damping its dash), and the key shows the same marks.
TEST(PlotModel, SeriesStayApartWithoutColour) {
  const SpectrumTable t = table_of(2, {1, 2, 4, 8}, spread, {0.02, 0.05});
  const PlotModel plot = make_plot(t);
  ASSERT_EQ(plot.series.size(), 16u);
  std::set<std::pair<Marker, std::vector<double>>> looks;
  std::set<Marker> markers;
  for (const Series& s : plot.series) {
    ASSERT_NE(s.marker, Marker::none);
    looks.insert({s.marker, s.stroke.dash});
    markers.insert(s.marker);
  }
  EXPECT_EQ(looks.size(), plot.series.size()) << "two curves alike but for their colour";
  EXPECT_EQ(markers.size(), 8u);  // two records by four ductilities
  std::size_t lines = 0;
  for (const LegendRow& row : plot.legend) {
    if (row.kind != LegendRow::Kind::line) continue;
    EXPECT_EQ(row.marker, plot.series[lines].marker) << row.text;
    EXPECT_EQ(row.stroke.dash, plot.series[lines].stroke.dash) << row.text;
    ++lines;
  }
  EXPECT_EQ(lines, plot.series.size());

  // The markers reach the drawing, in a group beside each curve's.
  RecordingCanvas canvas;
  draw_plot(plot, canvas);
  std::size_t marks = 0;
  for (const auto& c : canvas.calls) {
    marks += c.group == "markers" && c.kind == "polygon";
    EXPECT_FALSE(c.group == "curve" && c.kind == "polygon") << "a mark inside a curve's group";
  }
  EXPECT_GE(marks, plot.series.size());
}

// A suite's bands are outlined and hatched, each ductility at an angle of its own, in the
// single-panel plot as in the report: overlapping bands stay told apart. The median's key shows
// its band's hatching behind its line and marker.
TEST(PlotModel, SuiteBandsAreHatchedApartAndKeyed) {
  const SpectrumTable t = table_of(5, {1, 2, 4}, spread);
  const PlotModel plot = make_plot(t);
  ASSERT_EQ(plot.bands.size(), 3u);
  std::set<std::pair<double, double>> patterns;
  for (const Band& b : plot.bands) {
    EXPECT_TRUE(b.outlined);
    patterns.insert({series_hatch(b.hatch).angle, series_hatch(b.hatch).spacing});
  }
  EXPECT_EQ(patterns.size(), plot.bands.size());
  std::vector<std::size_t> keyed;
  for (const LegendRow& row : plot.legend) {
    if (row.band) keyed.push_back(*row.band);
  }
  ASSERT_EQ(keyed.size(), plot.bands.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) EXPECT_EQ(keyed[i], plot.bands[i].hatch);

  RecordingCanvas canvas;
  draw_plot(plot, canvas);
  std::size_t hatched = 0, faint = 0;
  for (const auto& c : canvas.calls) {
    if (c.group != "band") continue;
    hatched += c.kind == "polylines" && c.pieces > 2;  // more than the two edges
    faint += c.kind == "polygon" && c.opacity <= 0.15;
  }
  EXPECT_EQ(hatched, plot.bands.size());
  EXPECT_EQ(faint, plot.bands.size()) << "a strong fill would hide the band beneath";
}

TEST(PlotModel, QuantitiesAndLogarithmicAxes) {
  const SpectrumTable t = table_of(1, {1, 4}, spread);
  struct Case {
    PlotQuantity q;
    double expected;  // the first point of the ductility-4 curve
    const char* label;
  };
  for (const Case& c :
       {Case{PlotQuantity::cy, 0.25, "Cy"}, Case{PlotQuantity::strength, 0.25 * 9.80665, "(m/s2)"},
        Case{PlotQuantity::reduction, 4.0, "R ="},
        Case{PlotQuantity::pseudo_acceleration, 1.0, "ω²·du"},
        Case{PlotQuantity::yield_displacement,
             0.25 * 9.80665 / std::pow(2 * 3.141592653589793 / 0.5, 2), "(m)"}}) {
    const PlotModel plot = make_plot(t, {c.q, false, false});
    const Series& last = plot.series.back();
    ASSERT_EQ(last.ductility, 4);
    EXPECT_DOUBLE_EQ(last.runs.at(0).at(0).y, c.expected) << c.label;
    EXPECT_NE(plot.y_label.find(c.label), std::string::npos) << plot.y_label;
    // R of ductility 1 is 1 by definition and is not drawn.
    EXPECT_EQ(plot.series.size(), c.q == PlotQuantity::reduction ? 1u : 2u) << c.label;
  }
  const PlotModel log = make_plot(t, {PlotQuantity::cy, true, true});
  EXPECT_TRUE(log.log_x && log.log_y);
  EXPECT_EQ(log.x_ticks, (std::vector<double>{0.5, 1, 2}));
  EXPECT_LE(log.y_min, 0.25 / 3) << "the smallest value is on the axis";
  EXPECT_GE(log.y_max, 1.0);
}

TEST(PlotModel, LogTicks) {
  struct Case {
    double low, high;
    std::vector<double> ticks;
  };
  for (const Case& c :
       {Case{static_cast<float>(0.01),
             static_cast<float>(4.0),
             {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5}},
        Case{0.3, 0.7, {0.2, 0.5, 1}}, Case{2e-6, 0.5, {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1}},
        Case{1, 1, {1, 2, 5, 10}}}) {  // one value: the decade above it
    const auto ticks = log_ticks(c.low, c.high);
    ASSERT_EQ(ticks.size(), c.ticks.size()) << c.low << " .. " << c.high;
    for (std::size_t i = 0; i < ticks.size(); ++i)
      EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12 * c.ticks[i]);
  }
}

TEST(PlotModel, ColoursNeverRepeat) {
  for (std::size_t n : {1u, 10u, 11u, 24u, 60u}) {
    const auto colours = distinct_colours(n);
    ASSERT_EQ(colours.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const double d = std::abs(colours[i].r - colours[j].r) +
                         std::abs(colours[i].g - colours[j].g) +
                         std::abs(colours[i].b - colours[j].b);
        EXPECT_GT(d, 0.02) << n << " colours: " << i << " and " << j << " look alike";
      }
    }
  }
}

// A report figure of a suite: one row of panels per quantity, one column per damping ratio, each
// panel that damping's plot without a legend, the key said once for all, bands outlined.
TEST(ReportFigure, PanelsByQuantityAndDampingShareOneLegend) {
  SpectrumTable t = table_of(5, {1, 2}, spread, {0.02, 0.05});
  for (SpectrumRow& row : t.rows) {
    if (!row.found) continue;
    row.extras = SpectrumExtras{};
    row.extras->inelastic_ratio = row.ductility * (1 + row.damping);
  }
  ReportOptions o;
  o.panels = {PlotQuantity::cy, PlotQuantity::reduction, PlotQuantity::inelastic_ratio};
  const ReportFigure fig = make_report(t, o);
  ASSERT_EQ(fig.rows, 3u);
  ASSERT_EQ(fig.columns, 2u);
  ASSERT_EQ(fig.panels.size(), 6u);
  EXPECT_DOUBLE_EQ(fig.width, 7 * kReportUnitsPerInch);
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t col = 0; col < 2; ++col) {
      const PlotModel& p = fig.panels[row * 2 + col];
      EXPECT_FALSE(p.draw_legend);
      EXPECT_EQ(p.y_max, fig.panels[row * 2].y_max) << "a row shares its y axis";
      EXPECT_EQ(p.title.empty(), row > 0) << "the damping heads its column";
      for (const Series& s : p.series) EXPECT_EQ(s.damping, t.damping[col]);
      ASSERT_FALSE(p.bands.empty());
      for (const Band& b : p.bands) EXPECT_TRUE(b.outlined);
      EXPECT_LE(p.width * 2, fig.width);
    }
  }
  // C comes from the extras: the median of the ductility-2 curve at 5 % is 2 * 1.05.
  const PlotModel& c = fig.panels[5];
  EXPECT_DOUBLE_EQ(c.series.back().runs.at(0).at(0).y, 2 * 1.05);
  std::vector<std::string> legend;
  for (const LegendRow& row : fig.legend) legend.push_back(row.text);
  EXPECT_EQ(legend, (std::vector<std::string>{"5 records, one curve each", "16–84 % of the records",
                                              "Median over the records", "μ = 1", "μ = 2"}));
  // The band's key shows the outline the panels draw.
  EXPECT_FALSE(fig.legend[1].stroke.dash.empty());

  o.width_in = 18 / 2.54;
  o.height_in = 12 / 2.54;
  o.font_pt = 9;
  const ReportFigure sized = make_report(t, o);
  EXPECT_DOUBLE_EQ(sized.width, 18 / 2.54 * kReportUnitsPerInch);
  EXPECT_DOUBLE_EQ(sized.height, 12 / 2.54 * kReportUnitsPerInch);
  EXPECT_DOUBLE_EQ(sized.panels[0].font_size, 9 * 2.0);  // half points
}

// A figure too narrow for the legend beside its panels (a paper's single column) sets it under
// them, and a narrow logarithmic period axis keeps its powers of ten alone so that the labels do
// not run together; a page-wide figure keeps the legend right of the panels and its fives.
TEST(ReportFigure, NarrowFiguresSetTheLegendUnderThePanels) {
  struct Case {
    double width_in;
    std::vector<double> damping;  // a column of panels each
    bool below, fives;
  };
  for (const Case& c : {Case{8.5 / 2.54, {0.05}, true, true},
                        Case{8.5 / 2.54, {0.02, 0.05}, true, false},
                        Case{7, {0.05}, false, true}}) {
    SpectrumTable t = table_of(5, {1, 2, 4, 8}, spread, c.damping);
    // Periods 0.5, 1, 1.5 become 0.01, 0.2 and 4 s: the axis spans the routine's grid.
    for (SpectrumRow& row : t.rows) row.period = 0.01 * std::pow(400.0, row.period - 0.5);
    ReportOptions o;
    o.panels = {PlotQuantity::cy, PlotQuantity::reduction};
    o.log_x = true;
    o.width_in = c.width_in;
    const ReportFigure fig = make_report(t, o);
    const std::string what = std::to_string(c.width_in) + " in, " +
                             std::to_string(c.damping.size()) + " columns";
    EXPECT_EQ(fig.legend_below, c.below) << what;
    const double panels = static_cast<double>(fig.columns) * fig.panels.front().width;
    if (c.below) {
      EXPECT_NEAR(panels, fig.width - fig.font, 1e-9) << "the panels take the whole width";
      // Every key line fits uncut in the legend's width.
      for (const LegendRow& row : fig.legend) {
        EXPECT_LE(legend_width({row}, fig.font, 1e9), fig.legend_width) << row.text;
      }
    } else {
      EXPECT_LT(panels + fig.legend_width, fig.width) << what;
    }
    for (const PlotModel& p : fig.panels) {
      bool fives = false;
      for (double tick : p.x_ticks) {
        const double m = tick / std::pow(10.0, std::floor(std::log10(tick) + 1e-9));
        fives = fives || std::abs(m - 5) < 1e-6;
      }
      EXPECT_EQ(fives, c.fives) << what;
    }
  }
}

// The elastic plot of many records: every curve a colour and dash of its own, past the palette.
TEST(ElasticPlot, ColoursDoNotRepeatPastThePalette) {
  ElasticTable t;
  t.damping = {0.02, 0.05, 0.1};
  for (std::size_t r = 0; r < 6; ++r) {
    t.records.push_back({"rec" + std::to_string(r)});
    for (double xi : t.damping) {
      for (double T : {0.5, 1.0}) {
        ElasticRow row;
        row.record = r;
        row.damping = xi;
        row.period = T;
        row.psa = 9.80665 * static_cast<double>(r + 1) * (1 - xi);
        t.rows.push_back(row);
      }
    }
  }
  const PlotModel plot = make_elastic_plot(t);
  ASSERT_EQ(plot.series.size(), 18u);
  std::set<std::tuple<double, double, double>> colours;
  for (const Series& s : plot.series)
    colours.insert({s.stroke.colour.r, s.stroke.colour.g, s.stroke.colour.b});
  EXPECT_EQ(colours.size(), plot.series.size());
}

}  // namespace
}  // namespace torvek::cli

/*
 * Builds target spectra from a code formula or a table and finds the factors that bring a suite of
 * records to them. parse_target turns written text into a TargetSpectrum by way of the builders,
 * which check the values that target_value later divides by or searches. scale_to_target evaluates
 * the target on the period grid, gives each record its own factor, then may apply one common suite
 * factor so that the mean spectrum meets a required ratio. Bad input is reported by
 * std::invalid_argument throughout.
 */
#include "torvek/scaling.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "torvek/parameters.hpp"
#include "torvek/portable_math.hpp"

namespace torvek {
namespace {

std::string text(double v) { return parameters::number_text(v); }

// Being noreturn, it lets callers use a pointer or optional right after the check that refuses an
// empty one.
[[noreturn]] void refuse(const std::string& what) { throw std::invalid_argument(what); }

// A whole field as a finite number, or nullopt.
std::optional<double> number(std::string_view field) {
  // Without this test an empty field would read as 0: strtod consumes nothing, and its end pointer
  // then equals the end of the string.
  if (field.empty()) return std::nullopt;
  const std::string s(field);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // The end pointer catches trailing text such as "1.5x", ERANGE catches values such as 1e999, and
  // isfinite catches "inf" and "nan", which strtod accepts.
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A run of separators counts as one, so "0.1, 0.5" gives two fields and none is ever empty. The
// views point into the line and must not outlive it. '\r' is a separator because the file is read
// in binary mode and may have CRLF ends.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  auto separator = [](char c) {
    return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r';
  };
  while (i < line.size()) {
    while (i < line.size() && separator(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !separator(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The soil factor s and the corner periods in seconds: the spectrum rises to tb, is flat to tc,
// falls as 1/T to td and as 1/T^2 beyond.
struct GroundType {
  char name;
  double s, tb, tc, td;
};
constexpr GroundType kEc8Type1[] = {{'A', 1.0, 0.15, 0.4, 2.0},
                                    {'B', 1.2, 0.15, 0.5, 2.0},
                                    {'C', 1.15, 0.20, 0.6, 2.0},
                                    {'D', 1.35, 0.20, 0.8, 2.0},
                                    {'E', 1.4, 0.15, 0.5, 2.0}};

// Unlike fields, this keeps empty parts, so "1::8" gives three parts and the missing number is
// reported by parameter.
std::vector<std::string> split(std::string_view text, char by) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The index runs one past the last character so that the final part is emitted too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == by) {
      out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

double parameter(const std::string& field, const char* name) {
  const auto v = number(field);
  if (!v) refuse(std::string(name) + ": '" + field + "' is not a number");
  return *v;
}

TargetSpectrum read_table_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) refuse(path + ": cannot open the target spectrum");
  std::vector<double> period, sa;
  std::string line;
  std::size_t number_of_line = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages give the line's true place
    // in the file.
    ++number_of_line;
    const auto f = fields(line);
    if (f.empty() || f.front().front() == '#') continue;
    const auto t = number(f[0]);
    const auto a = f.size() >= 2 ? number(f[1]) : std::nullopt;
    if (!t || !a || f.size() != 2) {
      // A heading ("period,sa") is allowed before the first row.
      if (period.empty() && (!t || !a)) continue;
      refuse(path + ":" + std::to_string(number_of_line) +
             ": a row of the target needs two numbers, period (s) and Sa (g)");
    }
    if (!(*t > 0) || !(*a > 0)) {
      refuse(path + ":" + std::to_string(number_of_line) + ": period and Sa must be above 0");
    }
    // Strict increase is needed by the binary search in target_value and keeps its interpolation
    // from dividing by log(1) = 0.
    if (!period.empty() && !(*t > period.back())) {
      refuse(path + ":" + std::to_string(number_of_line) + ": periods must increase");
    }
    period.push_back(*t);
    sa.push_back(*a);
  }
  if (period.empty()) refuse(path + ": the target spectrum has no rows");
  return table_target(std::move(period), std::move(sa), "target " + path);
}

}  // namespace

TargetSpectrum asce7_target(double sds, double sd1, double tl) {
  if (!(sds > 0) || !(sd1 > 0) || !std::isfinite(sds) || !std::isfinite(sd1)) {
    refuse("asce7: SDS and SD1 must be above 0");
  }
  // TL at or above TS keeps the branches of target_value in order. The negated comparison refuses
  // NaN as well.
  if (!(tl >= sd1 / sds) || !std::isfinite(tl)) {
    refuse("asce7: TL " + text(tl) + " s is below TS = SD1 / SDS = " + text(sd1 / sds) + " s");
  }
  TargetSpectrum t;
  t.kind = TargetSpectrum::Kind::asce7;
  t.sds = sds;
  t.sd1 = sd1;
  t.tl = tl;
  t.description = "ASCE 7: SDS " + text(sds) + " g, SD1 " + text(sd1) + " g, TL " + text(tl) + " s";
  return t;
}

TargetSpectrum ec8_type1_target(double ag, char ground_type, double damping_ratio,
                                std::optional<double> soil_factor) {
  if (!(ag > 0) || !std::isfinite(ag)) refuse("ec8: ag must be above 0");
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  // Lower-case ground types are accepted this way.
  const char g = static_cast<char>(std::toupper(static_cast<unsigned char>(ground_type)));
  const GroundType* type = nullptr;
  for (const GroundType& k : kEc8Type1) {
    if (k.name == g) type = &k;
  }
  if (type == nullptr) refuse(std::string("ec8: ground type '") + ground_type + "' is not A to E");
  if (soil_factor && (!(*soil_factor > 0) || !std::isfinite(*soil_factor))) {
    refuse("ec8: the soil factor must be above 0");
  }
  if (!(damping_ratio >= 0) || !(damping_ratio < 1)) refuse("ec8: damping out of range");
  TargetSpectrum t;
  t.kind = TargetSpectrum::Kind::ec8_type1;
  t.ag = ag;
  // A given soil factor replaces S alone; the corner periods still come from the ground type.
  t.soil = soil_factor.value_or(type->s);
  t.tb = type->tb;
  t.tc = type->tc;
  t.td = type->td;
  // Damping correction, 1 at 5 % damping: sqrt(10 / (5 + 5)). At 20 % it is sqrt(10 / 25) = 0.632,
  // and from about 28 % upwards the floor of 0.55 holds.
  t.eta = std::max(0.55, std::sqrt(10.0 / (5.0 + 100.0 * damping_ratio)));
  t.description = "EC8 type 1, ground " + std::string(1, g) + ": ag " + text(ag) + " g, S " +
                  text(t.soil) + ", eta " + text(t.eta);
  return t;
}

TargetSpectrum table_target(std::vector<double> period, std::vector<double> sa,
                            std::string description) {
  if (period.empty() || period.size() != sa.size()) {
    refuse("a target table needs as many values as periods, at least one");
  }
  for (std::size_t i = 0; i < period.size(); ++i) {
    if (!(period[i] > 0) || !(sa[i] > 0) || !std::isfinite(period[i]) || !std::isfinite(sa[i])) {
      refuse("target periods and values must be finite and above 0");
    }
    if (i > 0 && !(period[i] > period[i - 1])) refuse("target periods must increase");
  }
  TargetSpectrum t;
  t.kind = TargetSpectrum::Kind::table;
  t.period = std::move(period);
  t.sa = std::move(sa);
  t.description = std::move(description);
  return t;
}

// Text with neither prefix is taken as the path of a table file. The damping ratio affects the ec8
// form alone.
TargetSpectrum parse_target(std::string_view written, double damping_ratio) {
  const std::string s(written);
  if (s.rfind("asce7:", 0) == 0) {
    const auto p = split(s.substr(6), ':');
    if (p.size() != 3) refuse("asce7:SDS:SD1:TL needs three numbers, e.g. asce7:1.0:0.6:8");
    return asce7_target(parameter(p[0], "SDS"), parameter(p[1], "SD1"), parameter(p[2], "TL"));
  }
  if (s.rfind("ec8:", 0) == 0) {
    const auto p = split(s.substr(4), ':');
    if (p.size() != 2 && p.size() != 3) {
      refuse("ec8:AG:GROUND[:S] needs ag (g) and a ground type A to E, e.g. ec8:0.3:B");
    }
    // Ensures exactly one character, which p[1][0] below relies on.
    if (p[1].size() != 1) refuse("ec8: ground type '" + p[1] + "' is not A to E");
    std::optional<double> soil;
    if (p.size() == 3) soil = parameter(p[2], "S");
    return ec8_type1_target(parameter(p[0], "ag"), p[1][0], damping_ratio, soil);
  }
  return read_table_file(s);
}

double target_value(const TargetSpectrum& t, double T) {
  if (!(T >= 0) || !std::isfinite(T)) refuse("a target period must be finite, 0 or above");
  switch (t.kind) {
    case TargetSpectrum::Kind::asce7: {
      // With SDS 1, SD1 0.6 and TL 8: ts = 0.6 and t0 = 0.12, so the value is 0.4 at T = 0, 1 on
      // the plateau, 0.6 at 1 s and 0.6 * 8 / 100 = 0.048 at 10 s. Neighbouring branches agree at
      // their corners.
      const double ts = t.sd1 / t.sds, t0 = 0.2 * ts;
      if (T < t0) return t.sds * (0.4 + 0.6 * T / t0);
      if (T <= ts) return t.sds;
      if (T <= t.tl) return t.sd1 / T;
      return t.sd1 * t.tl / (T * T);
    }
    case TargetSpectrum::Kind::ec8_type1: {
      // For ag 0.3, ground B and eta 1 the plateau is 2.5 * 0.3 * 1.2 = 0.9; T = 0 gives 0.36 and
      // T = 1 gives 0.9 * 0.5 / 1 = 0.45.
      const double plateau = 2.5 * t.ag * t.soil * t.eta;
      if (T <= t.tb) return t.ag * t.soil * (1.0 + T / t.tb * (2.5 * t.eta - 1.0));
      if (T <= t.tc) return plateau;
      if (T <= t.td) return plateau * t.tc / T;
      return plateau * t.tc * t.td / (T * T);
    }
    case TargetSpectrum::Kind::table:
      break;
  }
  // A table is not extrapolated. scale_to_target relies on this exception to leave such periods
  // blank.
  if (T < t.period.front() || T > t.period.back()) {
    refuse("the target spectrum has no value at " + text(T) + " s (its periods run from " +
           text(t.period.front()) + " to " + text(t.period.back()) + " s)");
  }
  // The range check above means hi is not the end. If it is the first entry, T equals that period
  // and the next line returns, so k - 1 below is a valid index.
  const auto hi = std::lower_bound(t.period.begin(), t.period.end(), T);
  const auto k = static_cast<std::size_t>(hi - t.period.begin());
  if (*hi == T) return t.sa[k];
  // Log-log between the neighbours: design spectra are close to power laws between corners.
  const double x = torvek::math::log(T / t.period[k - 1]) / torvek::math::log(t.period[k] / t.period[k - 1]);
  // Between (1 s, 0.8) and (4 s, 0.2), T = 2 gives x = 0.5 and 0.8 * 0.25^0.5 = 0.4.
  return t.sa[k - 1] * torvek::math::pow(t.sa[k] / t.sa[k - 1], x);
}

// The spectra are indexed sa[record][period], on the same grid as periods. Fitting and the ratio
// statistics use the periods inside the range, both ends included; target and mean cover the whole
// grid.
SuiteScale scale_to_target(std::span<const double> periods,
                           const std::vector<std::vector<double>>& sa, const TargetSpectrum& target,
                           const ScaleOptions& o) {
  if (sa.empty()) refuse("no record to scale");
  for (std::size_t k = 1; k < periods.size(); ++k) {
    if (!(periods[k] > periods[k - 1])) refuse("the periods must increase");
  }
  for (const auto& s : sa) {
    if (s.size() != periods.size()) refuse("a spectrum has another length than the periods");
  }
  if (!(o.range_min > 0) || !(o.range_max >= o.range_min)) {
    refuse("the period range must be above 0 with its end at or above its start");
  }
  if (!(o.suite_ratio >= 0) || !std::isfinite(o.suite_ratio)) {
    refuse("the suite ratio must be 0 (off) or above");
  }
  SuiteScale out;
  out.in_range.resize(periods.size());
  std::vector<std::size_t> range;
  for (std::size_t k = 0; k < periods.size(); ++k) {
    out.in_range[k] = periods[k] >= o.range_min && periods[k] <= o.range_max;
    if (out.in_range[k]) range.push_back(k);
  }
  if (range.empty()) {
    refuse("no period of the grid lies in the range " + text(o.range_min) + " to " +
           text(o.range_max) + " s");
  }
  // NaN marks a period where the target has no value.
  out.target.assign(periods.size(), std::nan(""));
  for (std::size_t k = 0; k < periods.size(); ++k) {
    // Outside the range a table target may have no value; the plot leaves it out there.
    try {
      out.target[k] = target_value(target, periods[k]);
    } catch (const std::invalid_argument&) {
      // A missing value is tolerated outside the range but not inside, where the fit would need
      // it.
      if (out.in_range[k]) throw;
    }
  }
  std::size_t at = 0;
  if (o.method == ScaleMethod::at_period) {
    // The match is exact, so at_period must be the very same double as a grid period. It may lie
    // outside the range, hence the separate checks of the target and of each record there.
    const auto it = std::find(periods.begin(), periods.end(), o.at_period);
    if (it == periods.end()) refuse("the period " + text(o.at_period) + " s is not on the grid");
    at = static_cast<std::size_t>(it - periods.begin());
    if (!std::isfinite(out.target[at])) refuse("the target has no value at the scaling period");
  }

  for (std::size_t r = 0; r < sa.size(); ++r) {
    for (std::size_t k : range) {
      if (!(sa[r][k] > 0) || !std::isfinite(sa[r][k])) {
        refuse("record " + std::to_string(r + 1) + " has no spectral value above 0 at " +
               text(periods[k]) + " s");
      }
    }
    RecordScale rs;
    if (o.method == ScaleMethod::at_period) {
      if (!(sa[r][at] > 0)) refuse("record " + std::to_string(r + 1) + " is 0 at the period");
      rs.individual = out.target[at] / sa[r][at];
    } else {
      // min over ln f of sum (ln f + ln sa - ln target)^2: ln f is the mean log residual.
      double sum = 0;
      // The result is the geometric mean of target / sa: ratios of 2 and 8 give a factor of 4, not
      // 5.
      for (std::size_t k : range) sum += torvek::math::log(out.target[k] / sa[r][k]);
      rs.individual = torvek::math::exp(sum / static_cast<double>(range.size()));
    }
    out.records.push_back(rs);
  }

  auto mean_at = [&](std::size_t k, double suite) {
    double m = 0;
    for (std::size_t r = 0; r < sa.size(); ++r) m += out.records[r].individual * suite * sa[r][k];
    return m / static_cast<double>(sa.size());
  };
  auto min_mean_ratio = [&](double suite) {
    double m = INFINITY;
    for (std::size_t k : range) m = std::min(m, mean_at(k, suite) / out.target[k]);
    return m;
  };
  // The mean is proportional to the suite factor, so one division suffices: a lowest ratio of 0.8
  // and a required 1 give 1.25. The factor can also fall below 1 when the mean is higher than
  // required.
  if (o.suite_ratio > 0) out.suite_factor = o.suite_ratio / min_mean_ratio(1.0);
  out.min_mean_ratio = min_mean_ratio(out.suite_factor);
  out.mean.resize(periods.size());
  for (std::size_t k = 0; k < periods.size(); ++k) out.mean[k] = mean_at(k, out.suite_factor);

  for (std::size_t r = 0; r < sa.size(); ++r) {
    RecordScale& rs = out.records[r];
    rs.scale = rs.individual * out.suite_factor;
    double sum = 0, sum2 = 0;
    // The ratios are above 0, so the first one replaces both starting values.
    rs.min_ratio = INFINITY;
    rs.max_ratio = 0;
    for (std::size_t k : range) {
      const double ratio = rs.scale * sa[r][k] / out.target[k];
      const double e = torvek::math::log(ratio);
      sum += e;
      sum2 += e * e;
      rs.min_ratio = std::min(rs.min_ratio, ratio);
      rs.max_ratio = std::max(rs.max_ratio, ratio);
    }
    const auto n = static_cast<double>(range.size());
    // Root mean square of the log ratios, taken after the suite factor. Ratios of 0.5 and 2 give a
    // mean ratio of 1 but a misfit of ln 2 = 0.693, so the two together tell an offset from a
    // difference in shape.
    rs.misfit = std::sqrt(sum2 / n);
    rs.mean_ratio = torvek::math::exp(sum / n);
  }
  return out;
}

}  // namespace torvek

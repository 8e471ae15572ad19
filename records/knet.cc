// K-NET / KiK-net ASCII files (NIED): 17 header lines, each a label in columns 1-18 and its value,
// then integer counts, 8 a line. Acceleration in gal = count x scale factor, where the header gives
// the factor as "7845(gal)/8223790". The counts carry the recorder's offset, so the record mean is
// removed, as NIED's own processing does.
#include <cmath>
#include <cstdio>
#include <string>

#include "parsers.hpp"

namespace torvek::records::detail {

namespace {

constexpr std::size_t kHeaderLines = 17;
constexpr std::size_t kPerLine = 8;

// The value of the header line whose label starts with `label`, and its index.
std::optional<std::pair<std::string_view, std::size_t>> field(const Text& text,
                                                              std::string_view label) {
  const std::size_t limit = std::min(text.size(), kHeaderLines + 3);
  for (std::size_t i = 0; i < limit; ++i) {
    const std::string_view line = text.line(i);
    if (istarts_with(line, label)) {
      std::string_view value =
          line.size() > 18 && label.size() <= 18 ? line.substr(18) : line.substr(label.size());
      return std::pair{trim(value), i};
    }
  }
  return std::nullopt;
}

std::size_t data_start(const Text& text) {
  const std::size_t limit = std::min(text.size(), kHeaderLines + 3);
  for (std::size_t i = 0; i < limit; ++i) {
    if (istarts_with(text.line(i), "Memo.")) return i + 1;
  }
  return std::min(text.size(), kHeaderLines);
}

}  // namespace

bool looks_like_knet(const Text& text) {
  return text.size() > 0 && istarts_with(text.line(0), "Origin Time") &&
         field(text, "Scale Factor").has_value() && field(text, "Sampling Freq").has_value();
}

Record parse_knet(const Text& text, const ReadOptions&) {
  const auto freq = field(text, "Sampling Freq");
  if (!freq) text.fail("no 'Sampling Freq(Hz)' header line: missing DT");
  const auto hz = leading_double(freq->first);
  if (!hz || !(*hz > 0.0))
    text.fail_at(freq->second, "bad sampling frequency '" + std::string(freq->first) + "'");

  const auto scale = field(text, "Scale Factor");
  if (!scale) text.fail("no 'Scale Factor' header line");
  // "7845(gal)/8223790"
  const std::string_view s = scale->first;
  const auto open = s.find('(');
  const auto close = s.find(')');
  const auto slash = s.find('/', close == std::string_view::npos ? 0 : close);
  if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
      slash == std::string_view::npos) {
    text.fail_at(scale->second,
                 "cannot read the scale factor '" + std::string(s) + "' (expected 'A(gal)/B')");
  }
  const auto numerator = to_double(trim(s.substr(0, open)));
  const auto denominator = to_double(trim(s.substr(slash + 1)));
  const auto unit = unit_from_text(s.substr(open + 1, close - open - 1));
  if (!numerator || !denominator || *denominator == 0.0) {
    text.fail_at(scale->second, "cannot read the scale factor '" + std::string(s) + "'");
  }
  if (!unit)
    text.fail_at(scale->second,
                 "unknown unit '" + std::string(s.substr(open + 1, close - open - 1)) + "'");

  Record record;
  record.unit = *unit;
  record.unit_from_file = true;
  std::string desc;
  for (std::string_view label : {"Station Code", "Dir.", "Origin Time"}) {
    if (const auto f = field(text, label); f && !f->first.empty()) {
      if (!desc.empty()) desc += " ";
      desc += std::string(f->first);
    }
  }
  record.description = desc;

  // Every data line holds 8 counts but the last, so a short line before the end is a cut record.
  const std::size_t first = data_start(text);
  std::size_t short_line = text.size();
  std::vector<double> counts;
  for (std::size_t i = first; i < text.size(); ++i) {
    const auto toks = tokens(text.line(i));
    if (toks.empty()) continue;
    if (short_line < text.size()) {
      text.fail_at(short_line,
                   "data line with " + std::to_string(tokens(text.line(short_line)).size()) +
                       " values before the end of the data: truncated or damaged record");
    }
    for (auto t : toks) {
      const auto v = to_double(t);
      if (!v) text.fail_at(i, "bad number '" + std::string(t) + "'");
      counts.push_back(*v);
    }
    if (toks.size() != kPerLine) short_line = i;
  }
  if (counts.empty())
    text.fail_at(first < text.size() ? first : text.size() - 1, "no data after the header");

  // The header gives the length only in whole seconds; a count more than a second away from it
  // means samples are missing.
  if (const auto duration = field(text, "Duration Time")) {
    const auto seconds = leading_double(duration->first);
    const double expected = seconds ? *seconds * *hz : 0.0;
    if (seconds && !(std::fabs(static_cast<double>(counts.size()) - expected) <= *hz)) {
      char about[32];
      std::snprintf(about, sizeof about, "%.0f", expected);
      text.fail_at(duration->second, "the data hold " + std::to_string(counts.size()) +
                                         " samples, but " + std::string(duration->first) +
                                         " s at " + std::string(freq->first) + " needs about " +
                                         about);
    }
  }

  const double factor = *numerator / *denominator;
  record.accel.resize(counts.size());
  double sum = 0.0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    record.accel[i] = counts[i] * factor;
    sum += record.accel[i];
  }
  const double mean = sum / static_cast<double>(counts.size());
  for (double& a : record.accel) a -= mean;
  // A scale factor or counts near the largest number overflow the scaling, the sum or the removal
  // of the mean (a value on one side of the mean, the mean far on the other); the record would be
  // infinities and NaNs.
  for (const double a : record.accel) {
    if (!std::isfinite(a)) {
      text.fail_at(scale->second, "the counts times the scale factor '" + std::string(s) +
                                      "' exceed the largest number");
    }
  }
  record.time = uniform_time(text, freq->second, counts.size(), 1.0 / *hz);
  return record;
}

}  // namespace torvek::records::detail

// What `torvek scale` writes: the table of factors (CSV or JSON), the file,scale list a suite list
// takes, and the plot of the scaled suite against the target.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "plot.hpp"
#include "torvek/records.hpp"
#include "torvek/scaling.hpp"

namespace torvek::cli {

struct ScaleReport {
  std::vector<records::Record> records;  // as read (time and accel not needed any more)
  std::vector<std::vector<double>> psa;  // g, per record at `periods`
  std::vector<double> periods;
  TargetSpectrum target;
  ScaleOptions options;
  std::string method;  // as named on the command line
  double damping = 0;
  SuiteScale result;
  // With --ductility: the mean over the scaled records of the constant-ductility strength Cy (g)
  // at every period, per ductility (NaN where a record has no strength found there).
  std::vector<double> ductilities;
  std::vector<std::vector<double>> mean_cy;
};

bool write_scale_csv(const ScaleReport& report, std::FILE* out);
bool write_scale_json(const ScaleReport& report, std::string_view version, std::FILE* out);
// "file,scale" and one row per record: the path as given and its final factor.
bool write_scale_factors(const ScaleReport& report, std::FILE* out);
PlotModel make_scale_plot(const ScaleReport& report, bool log_x, bool log_y);

}  // namespace torvek::cli

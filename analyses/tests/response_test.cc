// The hysteretic integrator and the response history: the routine's stepping reproduced bit for
// bit, the elastic limit, a closed form for a suddenly applied load, and the energy balance on
// every bundled record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "driver/prepare_record.hpp"
#include "oscillator/newmark_epp.hpp"
#include "testing/record_io.hpp"
#include "testing/registered_springs.hpp"
#include "analyses/hysteresis/analysis_oscillator.hpp"
#include "torvek/elastic_strength.hpp"
#include "torvek/response.hpp"

namespace torvek {
namespace {

using testing::bits;

std::vector<std::string> bundled_records() {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(TORVEK_DATA_DIR))
    if (entry.path().extension() == ".txt") out.push_back(entry.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

double routine_peak(const testing::TwoColumnRecord& r, std::int32_t nsub, double period, double xi,
                    double fy) {
  const OscillatorProperties o = hysteresis::analysis_oscillator(period, xi);
  const PreparedRecord p =
      PREPARE_RECORD(r.time.data(), r.accel.data(), static_cast<std::int32_t>(r.time.size()), nsub);
  double peak = 0;
  NEWMARK_EPP(p.rec_npts, p.time(), kNewmarkGamma, kNewmarkBeta, p.accel(), o.damping_coefficient,
              OscillatorRecord{o.omega_squared}, peak, fy);
  return peak;
}

// Every law of the registry, at alpha 0 and 0.05 where it takes one.
const std::vector<SpringParameters> kModels = testing::registered_springs({0.0, 0.05});

double elastic_strength(const testing::TwoColumnRecord& r, std::int32_t nsub, double period,
                        double xi) {
  const OscillatorProperties o = hysteresis::analysis_oscillator(period, xi);
  return elastic_strengths(r.time, r.accel, nsub, std::span(&o, 1))[0];
}

ResponseParameters at_strength(double period, double xi, double fy, std::int32_t nsub,
                               SpringParameters model) {
  ResponseParameters p;
  p.period = period;
  p.damping_ratio = xi;
  p.value = fy;
  p.nsub = nsub;
  p.spring = model;
  return p;
}

std::string describe(const SpringParameters& s) {
  return std::string(s.model) + " alpha " + std::to_string(s.alpha);
}

// The epp model is stepped as the strength search steps it, so its peak is NEWMARK_EPP's, bit for
// bit, on every record, yielding or not.
TEST(ResponseHistory, EppModelIsTheSearchIntegrationBitForBit) {
  for (const std::string& path : bundled_records()) {
    const auto r = testing::load_two_column(path);
    for (double period : {0.1, 0.5, 1.0, 2.5}) {
      const double t = static_cast<double>(static_cast<float>(period));
      const double fe = elastic_strength(r, 2, t, 0.05);
      for (double reduction : {1.0, 3.0, 8.0}) {
        const ResponseHistory h =
            response_history(r.time, r.accel, at_strength(t, 0.05, fe / reduction, 2, {}));
        EXPECT_EQ(bits(h.peak_displacement), bits(routine_peak(r, 2, t, 0.05, fe / reduction)))
            << path << " T " << t << " R " << reduction;
      }
    }
  }
}

// Above Fe no model yields: every one gives the elastic history of the search's integrator, bit for
// bit, with no plastic displacement and no hysteretic energy.
TEST(ResponseHistory, StrengthAboveFeLeavesEveryModelElastic) {
  const auto r =
      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
  for (const SpringParameters& model : kModels) {
    for (double period : {0.2, 0.5, 1.0, 3.0}) {
      const double fe = elastic_strength(r, 10, period, 0.05);
      const double elastic_peak =
          routine_peak(r, 10, period, 0.05, std::numeric_limits<double>::infinity());
      const ResponseHistory h =
          response_history(r.time, r.accel, at_strength(period, 0.05, 1.001 * fe, 10, model));
      EXPECT_EQ(bits(h.peak_displacement), bits(elastic_peak))
          << describe(model) << " T " << period;
      EXPECT_EQ(h.yield_excursions, 0) << describe(model) << " T " << period;
      EXPECT_LT(std::fabs(h.residual_displacement), 1e-12 * elastic_peak) << describe(model);
      EXPECT_LT(std::fabs(h.hysteretic_energy.back()), 1e-9 * h.input_energy.back() + 1e-15)
          << describe(model);
      EXPECT_LT(h.ductility, 1.0);
    }
  }
}

// A constant ground acceleration -p0 applied suddenly to an undamped oscillator: the energy at the
// first stop gives p0 um = Fy dy / 2 + Fy (um - dy) + alpha k (um - dy)^2 / 2, so for alpha = 0
// mu = 1 / (2 (1 - p0 / Fy)). Every model follows the same backbone up to the first peak.
TEST(ResponseHistory, SuddenLoadMatchesTheEnergyClosedForm) {
  const double period = 1.0, fy = 1.0;
  const double dt = period / 4000.0;
  struct Case {
    double load;  // p0 / Fy
    double alpha;
    double mu;  // closed form
  };
  for (const Case& c :
       {Case{0.6, 0.0, 1.25}, Case{0.75, 0.0, 2.0}, Case{0.9, 0.0, 5.0},
        Case{0.9, 0.1, 3.0}}) {  // 0.05 x^2 + 0.1 x - 0.4 = 0 with x = mu - 1: x = 2
    std::vector<double> time, accel;
    for (int i = 0; i <= 12000; ++i) {
      time.push_back(i * dt);
      accel.push_back(i == 0 ? 0.0 : -c.load * fy);
    }
    for (SpringParameters model : kModels) {
      if (model.model == "epp" && c.alpha != 0.0) continue;
      if (model.model != "epp") model.alpha = c.alpha;
      const ResponseHistory h =
          response_history(time, accel, at_strength(period, 0.0, fy, 1, model));
      // Up to the first peak only: later cycles differ between the laws.
      std::size_t first_stop = 1;
      while (first_stop + 1 < h.velocity.size() && h.velocity[first_stop + 1] > 0.0) ++first_stop;
      const double mu = h.displacement[first_stop] / h.yield_displacement;
      EXPECT_NEAR(mu / c.mu, 1.0, 2e-3) << describe(model) << " p0/Fy " << c.load;
    }
  }
}

// Chopra's elastoplastic system under El Centro (Dynamics of Structures, section 7.4): Tn = 0.5 s,
// 5 % damping, normalized strengths fy / fo = 1, 1/2, 1/4 and 1/8 (fo = Fe = 0.919 w): peak
// deformations 2.25, 1.62, 1.75 and 2.07 in, ductilities 1, 1.44, 3.11 and 7.36.
TEST(ResponseHistory, ChoprasElastoplasticExample) {
  const auto r =
      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
  const double fe = elastic_strength(r, 10, 0.5, 0.05);
  EXPECT_NEAR(fe, 0.919, 0.001);
  struct Row {
    double reduction, peak_in, mu;
  };
  const double inch = 0.0254 / 9.80665;  // an inch in g s^2
  for (const Row& row :
       {Row{1, 2.25, 1.0}, Row{2, 1.62, 1.44}, Row{4, 1.75, 3.11}, Row{8, 2.07, 7.36}}) {
    for (std::string model : {"epp", "bilinear"}) {
      const ResponseHistory h = response_history(
          r.time, r.accel, at_strength(0.5, 0.05, fe / row.reduction, 10, {model, 0.0}));
      EXPECT_NEAR(h.peak_displacement / inch, row.peak_in, 0.015)
          << model << " R " << row.reduction;
      EXPECT_NEAR(h.ductility / row.mu, 1.0, 0.01) << model << " R " << row.reduction;
    }
  }
}

// Input = kinetic + damping + spring work closes to the integrator's accuracy. For the laws solved
// to equilibrium the only error is the trapezoid of the step in which a kink falls; the routine's
// spring also leaves the out-of-balance force of its yielding steps.
TEST(ResponseHistory, EnergyBalanceClosesOnEveryBundledRecord) {
  double worst_exact = 0, worst_routine = 0;
  std::string where_exact, where_routine;
  for (const std::string& path : bundled_records()) {
    const auto r = testing::load_two_column(path);
    for (double period : {0.2, 0.5, 1.0, 2.0}) {
      const double fe = elastic_strength(r, 10, period, 0.05);
      for (const SpringParameters& model : kModels) {
        const ResponseHistory h =
            response_history(r.time, r.accel, at_strength(period, 0.05, fe / 4.0, 10, model));
        // The history's own energies close the same way as the summary says.
        const std::size_t n = h.time.size() - 1;
        const double spring_work = h.hysteretic_energy[n] + h.strain_energy[n];
        const double final_gap = std::fabs(
            h.input_energy[n] - (h.kinetic_energy[n] + h.damping_energy[n] + spring_work));
        EXPECT_LE(final_gap,
                  h.energy_balance_error *
                          *std::max_element(h.input_energy.begin(), h.input_energy.end()) * 1.0001 +
                      1e-300);
        const std::string at = std::filesystem::path(path).stem().string() + " T " +
                               std::to_string(period) + " " + describe(model);
        double& worst = model.model == "epp" ? worst_routine : worst_exact;
        std::string& where = model.model == "epp" ? where_routine : where_exact;
        if (h.energy_balance_error > worst) {
          worst = h.energy_balance_error;
          where = at;
        }
      }
    }
  }
  std::cout << "worst relative energy imbalance, laws solved to equilibrium: " << worst_exact
            << " (" << where_exact
            << ")\nworst relative energy imbalance, routine's epp stepping: " << worst_routine
            << " (" << where_routine << ")\n";
  EXPECT_LT(worst_exact, 5e-4);
  EXPECT_LT(worst_routine, 1.5e-3);
}

// The imbalance is the integrator's truncation, so it falls as the step squared: five times finer
// steps make it about 25 times smaller. A term missing from the account would not fall.
TEST(ResponseHistory, EnergyImbalanceFallsWithTheStepSquared) {
  const auto r =
      testing::load_two_column(std::string(TORVEK_DATA_DIR) + "/elcentro1940_ns_dt002.txt");
  for (const SpringParameters& model : kModels) {
    double error[2];
    int i = 0;
    for (std::int32_t nsub : {2, 10}) {
      const double fe = elastic_strength(r, nsub, 0.2, 0.05);
      error[i++] = response_history(r.time, r.accel, at_strength(0.2, 0.05, fe / 4.0, nsub, model))
                       .energy_balance_error;
    }
    EXPECT_GT(error[0], 12.0 * error[1])
        << describe(model) << ": " << error[0] << " at nsub 2, " << error[1];
  }
}

}  // namespace
}  // namespace torvek

#include "analyses/verified/verified_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/elastic_on_record.hpp"
#include "torvek/parameters.hpp"

namespace torvek {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Strengths per refinement round: one, the middle of the bracket (bisection). Every open bracket of
// every period and target is refined in the same round, so a round's strengths fill the lanes of a
// kernel pass across periods; more strengths per bracket would shorten the chain of rounds but cost
// more integrations than they save (15 strengths a round take about twice the passes).
constexpr int kRoundPoints = 1;
// A bracket narrower than this fraction of the tolerance (relative to its top) is not refined
// further: a demand that still jumps across the band there is not continuous at this resolution.
constexpr double kResolution = 1e-3;
// Halving a grid interval reaches the width limit in about 14 rounds; this cap only guards against
// arguments that make it unreachable.
constexpr int kMaxRounds = 40;

// What one target needs to know of a demand: has it reached the band from below, and is it inside?
// An answer that stopped early is known to be above its exit ratio, which lies above the band.
struct Band {
  double lower, upper, exit;
};
Band band_of(double mu, double tolerance) {
  const parameters::DemandBand band = parameters::demand_band(mu, tolerance);
  return {band.lower, band.upper, std::nextafter(band.upper, kInf)};
}

struct Known {
  bool complete;
  double demand;  // exact when complete
};
bool reaches(const Known& k, const Band& b) { return !k.complete || k.demand >= b.lower; }
bool inside(const Known& k, const Band& b) {
  return k.complete && k.demand >= b.lower && k.demand <= b.upper;
}

Known known_of(const TrialRequest& r, const TrialAnswer& a) {
  return {a.complete, a.complete ? trial_demand(r, a) : kInf};
}

// One target at one period while it is refined.
struct Bracket {
  std::size_t period, target;
  double lo, hi;  // eta: the demand at lo reaches the band, at hi it does not
  double lo_strength;
  Known lo_known, hi_known;
  int rounds = 0;
};

// Whether the middle of a bracket is expected to run to the end of the record, its demand staying
// at or below the band. Demands fall roughly as 1 / eta, so the guess at the middle is the harmonic
// mean of the demands at the ends (an end that stopped early counted at its exit ratio, which it
// passed). Only the packing of lanes into passes follows this guess; every answer is what it would
// be anyway.
bool expect_whole_record(const Bracket& br, const Band& b) {
  const double lo = br.lo_known.complete ? br.lo_known.demand : b.exit;
  return 2.0 / (1.0 / lo + 1.0 / br.hi_known.demand) <= b.upper;
}

// Runs the requests before `split` and those from it on as separate batches where the batch shares
// passes: a pass of lanes that stop early then ends early, instead of being held to the end of the
// record by one lane that runs there.
void run_in_two_groups(TrialBatch& batch, std::span<const TrialRequest> requests,
                       std::span<TrialAnswer> answers, std::size_t split) {
  if (!batch.shares_passes()) {
    batch.run(requests, answers);
    return;
  }
  if (split > 0) batch.run(requests.first(split), answers.first(split));
  if (split < requests.size()) batch.run(requests.subspan(split), answers.subspan(split));
}

// Strength i (1 .. kRoundPoints) of a round, evenly spaced in eta between the bracket's ends.
double round_eta(const Bracket& br, int i) {
  return br.lo + (br.hi - br.lo) * (static_cast<double>(i) / (kRoundPoints + 1));
}

}  // namespace

std::vector<double> scan_grid(double ratio, double lowest) {
  std::vector<double> grid;
  for (double eta = 1.0; eta >= lowest; eta *= ratio) grid.push_back(eta);
  return grid;
}

VerifiedSpectrum run_verified_search(std::span<const OscillatorProperties> oscillators,
                                     std::span<const double> ductilities,
                                     const VerifiedOptions& options, TrialBatch& batch) {
  VerifiedSpectrum out;
  const std::size_t np = oscillators.size(), nd = ductilities.size();
  out.ductilities.assign(ductilities.begin(), ductilities.end());
  for (const OscillatorProperties& o : oscillators) out.periods.push_back(o.period);
  const ElasticOnRecord elastic = elastic_on_record(oscillators, batch);
  out.elastic_strengths = elastic.strengths;

  std::vector<Band> bands;
  for (const double mu : ductilities) bands.push_back(band_of(mu, options.tolerance));
  double widest_exit = 0;
  for (const Band& b : bands) widest_exit = std::max(widest_exit, b.exit);

  out.points.assign(nd, std::vector<VerifiedPoint>(np));
  std::vector<std::size_t> valid;
  for (std::size_t p = 0; p < np; ++p) {
    const double fe = out.elastic_strengths[p];
    for (std::size_t d = 0; d < nd; ++d) {
      VerifiedPoint& pt = out.points[d][p];
      pt.period = oscillators[p].period;
      pt.elastic_strength = fe;
      pt.strength = pt.strength_ratio = pt.achieved = kNaN;
      pt.status = VerifiedStatus::invalid_record;
    }
    if (fe > 0 && std::isfinite(fe)) valid.push_back(p);
  }

  // The scan: grid strength j of every period, listed strength by strength so that a kernel pass
  // holds neighbouring periods at the same eta, whose lanes tend to stop early together.
  const std::vector<double> grid = scan_grid(options.grid_ratio, options.lowest_ratio);
  out.scan_strengths = static_cast<std::int32_t>(grid.size());
  std::vector<TrialRequest> requests;
  requests.reserve(grid.size() * valid.size());
  for (const double eta : grid)
    for (const std::size_t p : valid)
      requests.push_back({oscillators[p].omega_squared, oscillators[p].damping_coefficient,
                          eta * out.elastic_strengths[p], widest_exit});
  std::vector<TrialAnswer> answers(requests.size());
  batch.run(requests, answers);
  const auto scanned = [&](std::size_t j, std::size_t v) {
    const std::size_t i = j * valid.size() + v;
    return known_of(requests[i], answers[i]);
  };

  std::vector<Bracket> open;
  std::vector<std::pair<std::size_t, std::size_t>> above;  // (period, target) met only above Fe
  for (std::size_t v = 0; v < valid.size(); ++v) {
    const std::size_t p = valid[v];
    for (std::size_t d = 0; d < nd; ++d) {
      VerifiedPoint& pt = out.points[d][p];
      const Band& b = bands[d];
      // Separate ranges of the grid whose demand reaches the band, and the highest of them.
      std::size_t first = grid.size();
      for (std::size_t j = 0; j < grid.size(); ++j) {
        const bool now = reaches(scanned(j, v), b);
        if (now && (j == 0 || !reaches(scanned(j - 1, v), b))) {
          ++pt.solutions;
          if (first == grid.size()) first = j;
        }
      }
      if (ductilities[d] == 1.0) {
        // mu = 1 is Fe itself: at Fy = Fe the elastic history's peak is the yield displacement, so
        // the demand is that of the elastic history, 1 to the last bits. The trial at Fe is not
        // asked: there a last-bit rounding may make the spring yield in one coarse step and the
        // demand jump, which would make the answer depend on the record's unit.
        pt.status = VerifiedStatus::found;
        pt.strength_ratio = 1.0;
        pt.strength = out.elastic_strengths[p];
        pt.achieved = trial_demand(
            {oscillators[p].omega_squared, oscillators[p].damping_coefficient, pt.strength},
            {elastic.peaks[p], true});
      } else if (first == grid.size()) {
        pt.status = VerifiedStatus::not_reachable;
      } else if (first == 0) {
        // Nothing above Fe is searched: at eta = 1 the demand is either inside the band (mu near 1)
        // or already above it.
        const Known k = scanned(0, v);
        if (inside(k, b)) {
          pt.status = VerifiedStatus::found;
          pt.strength_ratio = 1.0;
          pt.strength = requests[v].strength;
          pt.achieved = k.demand;
        } else if (b.lower > 1.0) {
          // Just above Fe the oscillator stays elastic with a demand just below 1: a band above
          // that has been jumped across at Fe itself.
          pt.status = VerifiedStatus::unresolved;
        } else {
          pt.status = VerifiedStatus::above_fe;  // unless the elastic strength below confirms
          above.push_back({p, d});
        }
      } else {
        pt.status = VerifiedStatus::unresolved;  // until a refinement round lands inside the band
        open.push_back({p, d, grid[first], grid[first - 1],
                        requests[first * valid.size() + v].strength, scanned(first, v),
                        scanned(first - 1, v)});
      }
    }
  }

  // Above Fe the oscillator stays elastic and its demand is Fe / Fy, at most 1. A band that reaches
  // down to 1 (a target below 1, or just above 1, where the demand at Fe is above the band; mu = 1
  // itself is Fe, above) is met there: at the strength Fe / t, where t is the middle of the band's
  // part at or below 1. It is integrated like every other answer.
  if (!above.empty()) {
    requests.clear();
    for (const auto& [p, d] : above) {
      const double t = (bands[d].lower + std::min(bands[d].upper, 1.0)) * 0.5;
      requests.push_back({oscillators[p].omega_squared, oscillators[p].damping_coefficient,
                          out.elastic_strengths[p] / t, bands[d].exit});
    }
    answers.assign(requests.size(), TrialAnswer{});
    batch.run(requests, answers);
    for (std::size_t n = 0; n < above.size(); ++n) {
      const Known k = known_of(requests[n], answers[n]);
      if (!inside(k, bands[above[n].second])) continue;
      VerifiedPoint& pt = out.points[above[n].second][above[n].first];
      pt.status = VerifiedStatus::found;
      pt.strength = requests[n].strength;
      pt.strength_ratio = requests[n].strength / out.elastic_strengths[above[n].first];
      pt.achieved = k.demand;
    }
  }

  // Neighbouring periods of one target next to each other, for the same reason as in the scan.
  std::stable_sort(open.begin(), open.end(),
                   [](const Bracket& a, const Bracket& b) { return a.target < b.target; });

  // Bisection of the highest crossing of every open bracket, all brackets in one batch per round.
  while (!open.empty()) {
    // The brackets whose middle is expected to run to the end of the record first, in their own
    // passes.
    const auto whole = std::stable_partition(open.begin(), open.end(), [&](const Bracket& br) {
      return expect_whole_record(br, bands[br.target]);
    });
    const std::size_t split = static_cast<std::size_t>(whole - open.begin()) * kRoundPoints;
    requests.clear();
    for (const Bracket& br : open) {
      const OscillatorProperties& o = oscillators[br.period];
      const double fe = out.elastic_strengths[br.period];
      for (int i = 1; i <= kRoundPoints; ++i)
        requests.push_back(
            {o.omega_squared, o.damping_coefficient, round_eta(br, i) * fe, bands[br.target].exit});
    }
    answers.assign(requests.size(), TrialAnswer{});
    run_in_two_groups(batch, requests, answers, split);

    std::vector<Bracket> still;
    for (std::size_t n = 0; n < open.size(); ++n) {
      Bracket br = open[n];
      const Band& b = bands[br.target];
      const std::size_t base = n * kRoundPoints;
      // The highest strength of the round that reaches the band; the one above it does not.
      int top = 0;
      for (int i = kRoundPoints; i >= 1; --i) {
        if (reaches(known_of(requests[base + i - 1], answers[base + i - 1]), b)) {
          top = i;
          break;
        }
      }
      // The highest strength seen to reach the band: the round's top one, or the bracket's end.
      double eta = br.lo, strength = br.lo_strength;
      Known known = br.lo_known;
      if (top > 0) {
        eta = round_eta(br, top);
        strength = requests[base + top - 1].strength;
        known = known_of(requests[base + top - 1], answers[base + top - 1]);
      }
      if (inside(known, b)) {
        VerifiedPoint& pt = out.points[br.target][br.period];
        pt.status = VerifiedStatus::found;
        pt.strength = strength;
        pt.strength_ratio = eta;
        pt.achieved = known.demand;
        continue;
      }
      const double new_lo = eta, new_hi = top < kRoundPoints ? round_eta(br, top + 1) : br.hi;
      if (top < kRoundPoints) br.hi_known = known_of(requests[base + top], answers[base + top]);
      br.lo_strength = strength;
      br.lo_known = known;
      br.lo = new_lo;
      br.hi = new_hi;
      br.rounds += 1;
      if ((br.hi - br.lo) < options.tolerance * kResolution * br.hi || br.rounds >= kMaxRounds)
        continue;
      still.push_back(br);
    }
    open.swap(still);
  }
  return out;
}

}  // namespace torvek

#include "analyses/verified/verified_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analyses/elastic_on_record.hpp"
#include "torvek/parameters.hpp"
#include "torvek/portable_math.hpp"

namespace torvek {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A crossing into the band narrower than this fraction of the tolerance (relative to its top) is
// not refined further: a demand that still jumps across the band there is not continuous at this
// resolution.
constexpr double kJumpResolution = 1e-3;
// Halving a grid interval reaches the jump width in about 14 rounds, and a window's check ends at
// the resolution sooner; this cap only guards against arguments that make either unreachable.
constexpr int kMaxRounds = 60;

// The rate of change the window check assumes of the demand between two strengths it integrated,
// in d ln(demand) / d ln(eta): the fastest seen over the interval and its neighbours, times the
// safety factor, and never below the floor, the rate of the equal-displacement rule (demand
// proportional to 1 / eta) that long periods follow on average. A demand that rises into the band
// and falls back inside one interval changes at least that fast somewhere in it; where the curve
// is flatter than the floor (long periods, where the demand may hover just under the band over a
// wide range of strengths) the floor keeps refining.
constexpr double kSlopeFloor = 1.0;
constexpr double kSlopeSafety = 2.0;

// What one target needs to know of a demand: has it reached the band from below, and is it inside?
// An answer that stopped early is known to be above its exit ratio, which lies above the band.
struct Band {
  double lower, upper, exit;
};
Band band_of(double mu, double tolerance) {
  const parameters::DemandBand band = parameters::demand_band(mu, tolerance);
  return {band.lower, band.upper, std::nextafter(band.upper, kInf)};
}

// A demand as the decisions see it: exact below its request's exit ratio, and the exit ratio from
// there on, whether the integration stopped there (lanes) or ran to the end (the literal engine),
// so that both engines decide alike.
struct Known {
  bool below_exit;
  double demand;
};
bool reaches(const Known& k, const Band& b) { return !k.below_exit || k.demand >= b.lower; }
bool inside(const Known& k, const Band& b) {
  return k.below_exit && k.demand >= b.lower && k.demand <= b.upper;
}

Known known_of(const TrialRequest& r, const TrialAnswer& a) {
  if (!a.complete) return {false, r.exit_ratio};
  const double d = trial_demand(r, a);
  return d < r.exit_ratio ? Known{true, d} : Known{false, r.exit_ratio};
}

// One strength integrated for a target. `packing` is its demand where the integration ran to the
// end, its exit ratio where it stopped early: only the packing of lanes into passes reads it.
struct Sample {
  double eta, strength;
  Known known;
  double packing;
};
Sample sample_of(double eta, const TrialRequest& r, const TrialAnswer& a) {
  return {eta, r.strength, known_of(r, a), a.complete ? trial_demand(r, a) : r.exit_ratio};
}

// One target at one period while it is refined: the strengths integrated for it from eta = 1 down
// to the highest grid strength that reaches the band, highest first.
struct Search {
  std::size_t period, target;
  std::vector<Sample> samples;
};

// The highest sample inside the band, or samples.size().
std::size_t best_of(const Search& s, const Band& b) {
  for (std::size_t i = 0; i < s.samples.size(); ++i)
    if (inside(s.samples[i].known, b)) return i;
  return s.samples.size();
}

// Separate ranges of samples reaching the band, from the top.
int entries_of(const Search& s, const Band& b) {
  int n = 0;
  for (std::size_t i = 0; i < s.samples.size(); ++i)
    if (reaches(s.samples[i].known, b) && (i == 0 || !reaches(s.samples[i - 1].known, b))) ++n;
  return n;
}

// d ln(demand) / d ln(eta) between samples i and i + 1 (a demand of 0 counted as the smallest
// positive double, so that the slope is steep and finite).
double log_slope(const Search& s, std::size_t i) {
  const auto log_demand = [](const Known& k) {
    return torvek::math::log(std::max(k.demand, std::numeric_limits<double>::denorm_min()));
  };
  const Sample &hi = s.samples[i], &lo = s.samples[i + 1];
  return (log_demand(hi.known) - log_demand(lo.known)) / torvek::math::log(hi.eta / lo.eta);
}

// Whether the demand may enter the band between samples i and i + 1, whose demands are both below
// it: the highest it could reach there, rising from both ends at the assumed rate (the lines meet
// at the mean of the ends' log demands plus rate x half the width), is at least the band's lower
// end.
bool may_enter(const Search& s, std::size_t i, const Band& b) {
  double rate = std::max(kSlopeFloor, std::fabs(log_slope(s, i)));
  if (i > 0) rate = std::max(rate, std::fabs(log_slope(s, i - 1)));
  if (i + 2 < s.samples.size()) rate = std::max(rate, std::fabs(log_slope(s, i + 1)));
  const Sample &hi = s.samples[i], &lo = s.samples[i + 1];
  const double width = torvek::math::log(hi.eta / lo.eta);
  const double highest = 0.5 * (torvek::math::log(hi.known.demand) + torvek::math::log(lo.known.demand)) +
                         0.5 * (kSlopeSafety * rate) * width;
  return highest >= torvek::math::log(b.lower);
}

// Whether the interval between samples i and i + 1 (eta hi above lo) is refined: it lies at or
// above the highest sample inside the band (`best`), is wider than what it is refined to, and may
// hold a higher strength inside the band:
//   - the demand at hi is below the band and at lo it reaches it: the band is entered in between.
//     From a lo inside the band, the top of that range is located to the resolution; from a lo
//     above the band, the crossing is bisected to the jump width, where a demand that still jumps
//     across the band is not continuous;
//   - both below the band: a window of the band may lie between them (may_enter), looked for down
//     to the resolution;
//   - lo inside the band and hi above it: the range inside ends in between, located to the
//     resolution.
bool refines(const Search& s, std::size_t i, std::size_t best, const Band& b, double tolerance,
             double resolution) {
  if (i + 1 > best) return false;
  const Sample &hi = s.samples[i], &lo = s.samples[i + 1];
  const double width = hi.eta - lo.eta;
  const bool wide = width >= resolution * lo.eta;
  if (!reaches(hi.known, b)) {
    if (inside(lo.known, b)) return wide;
    if (reaches(lo.known, b)) return width >= tolerance * kJumpResolution * hi.eta;
    return wide && may_enter(s, i, b);
  }
  return i + 1 == best && wide;
}

// Whether the middle of an interval is expected to run to the end of the record, its demand
// staying at or below the band. Demands fall roughly as 1 / eta, so the guess at the middle is the
// harmonic mean of the demands at the ends (an end that stopped early counted at its exit ratio,
// which it passed). Only the packing of lanes into passes follows this guess; every answer is what
// it would be anyway.
bool expect_whole_record(const Sample& hi, const Sample& lo, const Band& b) {
  return 2.0 / (1.0 / lo.packing + 1.0 / hi.packing) <= b.upper;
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

  std::vector<Search> open;
  std::vector<int> grid_entries;  // per open search: the separate ranges the scan saw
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
        pt.status = VerifiedStatus::unresolved;  // until a refinement lands inside the band
        Search s{p, d, {}};
        for (std::size_t j = 0; j <= first; ++j)
          s.samples.push_back(
              sample_of(grid[j], requests[j * valid.size() + v], answers[j * valid.size() + v]));
        open.push_back(std::move(s));
        grid_entries.push_back(pt.solutions);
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
  {
    std::vector<std::size_t> order(open.size());
    for (std::size_t n = 0; n < order.size(); ++n) order[n] = n;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return open[x].target < open[y].target; });
    std::vector<Search> sorted;
    std::vector<int> entries;
    for (const std::size_t n : order) {
      sorted.push_back(std::move(open[n]));
      entries.push_back(grid_entries[n]);
    }
    open.swap(sorted);
    grid_entries.swap(entries);
  }

  // Refinement, every interval of every search that may hold a higher strength inside the band
  // halved in the same round, all searches in one batch per round.
  struct Middle {
    std::size_t search, after;  // the middle of samples[after] and samples[after + 1]
  };
  std::vector<Middle> middles, whole_middles, early_middles;
  for (int round = 0; round < kMaxRounds; ++round) {
    whole_middles.clear();
    early_middles.clear();
    for (std::size_t n = 0; n < open.size(); ++n) {
      const Search& s = open[n];
      const Band& b = bands[s.target];
      const std::size_t best = best_of(s, b);
      for (std::size_t i = 0; i + 1 < s.samples.size(); ++i) {
        if (!refines(s, i, best, b, options.tolerance, options.resolution)) continue;
        // The middles expected to run to the end of the record first, in their own passes.
        (expect_whole_record(s.samples[i], s.samples[i + 1], b) ? whole_middles : early_middles)
            .push_back({n, i});
      }
    }
    if (whole_middles.empty() && early_middles.empty()) break;
    middles = whole_middles;
    middles.insert(middles.end(), early_middles.begin(), early_middles.end());
    requests.clear();
    std::vector<double> etas;
    for (const Middle& m : middles) {
      const Search& s = open[m.search];
      const OscillatorProperties& o = oscillators[s.period];
      const double hi = s.samples[m.after].eta, lo = s.samples[m.after + 1].eta;
      const double eta = lo + (hi - lo) * 0.5;
      etas.push_back(eta);
      requests.push_back({o.omega_squared, o.damping_coefficient,
                          eta * out.elastic_strengths[s.period], bands[s.target].exit});
    }
    answers.assign(requests.size(), TrialAnswer{});
    run_in_two_groups(batch, requests, answers, whole_middles.size());

    // Each search's new samples in their places, highest first.
    std::vector<std::vector<std::pair<std::size_t, Sample>>> added(open.size());
    for (std::size_t k = 0; k < middles.size(); ++k)
      added[middles[k].search].push_back(
          {middles[k].after, sample_of(etas[k], requests[k], answers[k])});
    for (std::size_t n = 0; n < open.size(); ++n) {
      if (added[n].empty()) continue;
      std::sort(added[n].begin(), added[n].end(),
                [](const auto& x, const auto& y) { return x.first < y.first; });
      std::vector<Sample> merged;
      std::size_t k = 0;
      for (std::size_t i = 0; i < open[n].samples.size(); ++i) {
        merged.push_back(open[n].samples[i]);
        for (; k < added[n].size() && added[n][k].first == i; ++k)
          merged.push_back(added[n][k].second);
      }
      open[n].samples.swap(merged);
    }
  }

  for (std::size_t n = 0; n < open.size(); ++n) {
    const Search& s = open[n];
    const Band& b = bands[s.target];
    VerifiedPoint& pt = out.points[s.target][s.period];
    // The scan saw one entry down to the highest grid strength reaching the band; the samples
    // above it tell how many there are there.
    pt.solutions = grid_entries[n] - 1 + entries_of(s, b);
    const std::size_t best = best_of(s, b);
    if (best == s.samples.size()) continue;  // unresolved
    pt.status = VerifiedStatus::found;
    pt.strength = s.samples[best].strength;
    pt.strength_ratio = s.samples[best].eta;
    pt.achieved = s.samples[best].known.demand;
  }
  return out;
}

}  // namespace torvek

// Guessing the strength search's next questions, to fill a kernel pass with lanes the search will
// probably ask for.
//
// The search of a period is stuck at a question nothing known settles. The lookahead forks the
// stuck search (a SearchMachine copy) under each answer, runs each fork on through what is already
// known to the question it would be stuck on next, and so on, best line first: the likelihood of a
// line is the product of its assumed answers' likelihoods (driver/fast/answer_guess.hpp). Each
// line's next question becomes a lane. A line that ends the period goes on into the next period,
// which starts from the state that line leaves, and from there into the one after (up to
// kMaxPeriodsAhead). A fork costs only its own new questions.
//
// The guesses only decide which strengths are integrated; every answer the search receives comes
// from a real integration, so a wrong guess costs a lane, never a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "driver/fast/answer_guess.hpp"
#include "driver/fast/demand_knowledge.hpp"
#include "driver/fast/lane_batch.hpp"
#include "driver/fast/known_answers.hpp"
#include "oscillator/fast/elastic_prefix.hpp"
#include "oscillator/fast/lane_kernels.hpp"

namespace torvek {

// One period the lookahead may ask lanes for: what it knows, and the oscillator its lanes
// integrate.
struct LookaheadPeriod {
  KnowledgeTable* known;
  double stiffness;  // omega^2
  double damping;    // 2 xi omega
  // Its elastic trajectory, when recorded: a strength that never yields on it is answered without a
  // lane of any pass, so it does not count against the pass's width.
  const ElasticTrajectory* elastic = nullptr;
};

// Adds a lane for the question to the requests from `first` on, or widens the exit of the lane
// already there for the same strength of the same period. True when it added a request that will
// take a lane of a pass (a new one whose strength yields).
bool add_lane_request(std::vector<LaneRequest>& requests, std::size_t first, const Query& q,
                      const LookaheadPeriod& period, EngineStats& stats);

struct LookaheadLimits {
  std::size_t lanes;       // at most this many lanes
  bool own_pass;           // the pass carries no other job: fill the kernel it needs
  std::size_t free_lanes;  // a pass of this many lanes costs what a pass of one does
  double min_likelihood;   // lines less likely than this get no lane, unless filling
  int max_forks;           // forks explored
};

class SearchLookahead {
 public:
  // How many periods after the stuck one lines may cross into.
  static constexpr std::size_t kMaxPeriodsAhead = 2;

  // Adds to `requests` the stuck question of `stuck` (first) and then the questions the most likely
  // lines would ask. `ahead` are the following periods in order (at most kMaxPeriodsAhead; empty
  // when lines may not cross into another period). `previous` is the previous period's curve
  // (guesses in this period when it knows too little of its own), `before_previous` the curve of
  // the period before that (the trend from one to the other).
  void explore(const SearchMachine& stuck, const SearchThresholds& thresholds,
               const LookaheadPeriod& period, std::span<const LookaheadPeriod> ahead,
               const DemandCurve& previous, const DemandCurve& before_previous,
               const LaneKernel& kernel, const LookaheadLimits& limits, EngineStats& stats,
               std::vector<LaneRequest>& requests);

 private:
  // A fork of the search, stuck at a question nobody knows the answer to yet.
  struct Line {
    SearchMachine search;
    std::int32_t parent;   // the line it forked from, -1 for the stuck search
    std::uint8_t assumed;  // the parent's question's answer taken to get here (see Answer codes)
    std::uint8_t depth;    // its question is about the stuck period (0) or the depth-th after it
  };
  // A line's answer not yet followed, and how likely the line is with it.
  struct Branch {
    double likelihood;
    std::int32_t line;
    std::uint8_t answer;  // bit 0: yes (above); bit 1: inside the band
  };

  void grow(double likelihood, bool more_forks, std::size_t width);
  void push(const Branch& b);
  void weigh(std::int32_t line, double likelihood);
  // The question's logarithms for the guesses, formed when a guess first needs them.
  struct LazyLogs {
    bool formed = false;
    double strength = 0;
  };
  double guess(const Query& q, std::int32_t parent, std::uint8_t assumed, std::uint8_t depth,
               LazyLogs& logs);
  double threshold_log(double t) const;
  const DemandCurve& curve(std::uint8_t depth);

  // This exploration's inputs.
  const SearchThresholds* thresholds_ = nullptr;
  LookaheadPeriod periods_[1 + kMaxPeriodsAhead]{};  // the stuck period, then those ahead
  std::size_t period_count_ = 1;
  const DemandCurve* previous_ = nullptr;
  const DemandCurve* before_previous_ = nullptr;
  double log_mu_ = 0, log_mu_plus_ = 0, log_mu_minus_ = 0;  // of the thresholds, where positive
  EngineStats* stats_ = nullptr;
  std::vector<LaneRequest>* requests_ = nullptr;
  std::size_t first_request_ = 0;
  std::size_t lanes_used_ = 0;  // requests of this exploration that take a lane
  bool have_curve_[1 + kMaxPeriodsAhead] = {};

  // Working storage, kept so that an exploration allocates nothing once it has grown.
  std::vector<Line> lines_;
  std::vector<Branch> heap_;
  DemandCurve
      curves_[1 + kMaxPeriodsAhead];  // what the periods' tables know, taken when first needed
};

}  // namespace torvek

#include "driver/fast/fork_lookahead.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvek {
namespace {

// The centre demand a fork assumes: far above the target, so that the search moves its centre up
// (its next step depends on nothing else about the demand). Only that answer is forked: on short
// records a three-lane pass that follows "up" twice needs fewer passes than one that forks both
// ways once, and one that follows "down" needs many more. A centre that lands in the band, ending
// the period, is not forked either: a period's search moves its centre several times before it
// does.
constexpr int kCentreAnswers = 1;
double assumed_demand(int answer) {
  return answer == 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// A bracket end formed again from a centre's midpoint often differs from a strength the line has
// already assumed an answer for only in its last bits; it is taken to answer as that strength does
// (if it does not, the pass carried a lane the search does not use, nothing more).
bool twins(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(a); }

}  // namespace

Answer ForkLookahead::assumed(const Node& node, const Query& q) const {
  int answer = node.answer;
  for (std::int32_t p = node.parent; p >= 0; answer = queue_[static_cast<std::size_t>(p)].answer,
                    p = queue_[static_cast<std::size_t>(p)].parent) {
    const Node& earlier = queue_[static_cast<std::size_t>(p)];
    const Query& asked = earlier.search.question();
    if (!twins(asked.strength, q.strength)) continue;
    if (asked.ask == Ask::exact) {
      const double demand = assumed_demand(answer);
      if (q.ask == Ask::below) return demand < q.threshold ? Answer::yes : Answer::no;
      if (q.ask == Ask::above) return demand > q.threshold ? Answer::yes : Answer::no;
    } else if (asked.ask == q.ask && strength_bits(asked.threshold) == strength_bits(q.threshold)) {
      return answer == 0 ? Answer::yes : Answer::no;
    }
  }
  return Answer::unknown;
}

bool ForkLookahead::run_on(Node& node) const {
  for (;;) {
    if (answer_from(node.search, *known_)) return false;
    const Query& q = node.search.question();
    if (q.ask == Ask::exact) return true;
    const Answer a = assumed(node, q);
    if (a == Answer::unknown) return true;
    if (node.assumed_count < Node::kMaxAssumed) node.assumed_questions[node.assumed_count++] = q;
    node.search.answer(a == Answer::yes);
  }
}

void ForkLookahead::explore(const SearchMachine& stuck, const LookaheadPeriod& period,
                            std::size_t lanes, std::size_t max_nodes, EngineStats& stats,
                            std::vector<LaneRequest>& requests) {
  known_ = period.known;
  const std::size_t first = requests.size();
  std::size_t used = 0;
  queue_.clear();
  queue_.reserve(max_nodes + 4);
  queue_.push_back(Node{stuck, -1, 0, {}, 0});
  // Breadth first: the queue holds the tree level by level. Each node waiting in the queue will
  // probably take a lane, so a node is forked only while the lanes left outnumber them.
  for (std::size_t i = 0; i < queue_.size() && used < lanes; ++i) {
    const Query q = queue_[i].search.question();
    for (int k = 0; k < queue_[i].assumed_count && used < lanes; ++k)
      if (add_lane_request(requests, first, queue_[i].assumed_questions[k], period, stats)) ++used;
    if (used >= lanes) break;
    if (add_lane_request(requests, first, q, period, stats)) ++used;
    const int answers = q.ask == Ask::exact ? kCentreAnswers : 2;
    for (int a = 0;
         a < answers && queue_.size() - (i + 1) + used < lanes && queue_.size() < max_nodes; ++a) {
      queue_.push_back(queue_[i]);  // within the reserved capacity: no reallocation
      Node& fork = queue_.back();
      fork.parent = static_cast<std::int32_t>(i);
      fork.answer = a;
      fork.assumed_count = 0;
      if (q.ask == Ask::exact)
        fork.search.answer_demand(assumed_demand(a));
      else
        fork.search.answer(a == 0);
      if (!run_on(fork)) queue_.pop_back();
    }
  }
}

}  // namespace torvek

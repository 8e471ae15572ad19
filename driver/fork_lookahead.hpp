// The lookahead of short records: the stuck question's lane, and beside it the questions the search
// would ask next under each possible answer, breadth first, without guessing which answer is likely.
//
// On a record of a few hundred steps a pass costs about as much as the guesses that would choose
// its lanes (driver/search_lookahead.hpp), but a pass of up to about 8 lanes costs no more than a
// pass of one (the kernel's step is one dependent chain). So instead of weighing answers, the search
// is forked under every answer of its question (yes and no; for a centre's demand, above or below
// the target and inside or outside the band), each fork is run on through what is already known to
// the question it would be stuck at next, and those questions take the pass's other lanes, the
// nearest level of the tree first. A fork is a copy of the small search machine run on for a few
// questions, so a pass's lookahead costs one to two thousand instructions (on the first 100 points
// of El Centro about 1,700, against about 3,600 for the same pass's lanes, kernel and tables).
//
// The forks only decide which strengths are integrated; every answer the search receives comes
// from a real integration, so a lane no fork needed costs its lane, never a result.
#pragma once

#include <cstddef>
#include <vector>

#include "driver/demand_knowledge.hpp"
#include "driver/lane_batch.hpp"
#include "driver/search_lookahead.hpp"
#include "driver/search_machine.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

class ForkLookahead {
 public:
  // Adds to `requests` the stuck question of `stuck` (first) and then its forks' questions, until
  // `lanes` requests take a lane of a pass (a strength that never yields takes none) or the tree
  // holds `max_nodes` questions. Forks that end the period ask nothing more.
  void explore(const SearchMachine& stuck, const LookaheadPeriod& period, std::size_t lanes, std::size_t max_nodes,
               EngineStats& stats, std::vector<LaneRequest>& requests);

 private:
  struct Node {
    SearchMachine search;  // stuck at a question nothing known settles
    std::int32_t parent;   // the node it was forked from (-1 for the stuck search)
    int answer;            // the answer of the parent's question it assumes
  };
  // Runs the fork on through what the period knows and what its line assumed. False when it ends
  // the period.
  bool run_on(Node& node) const;
  // What the line of assumptions that led to `node` says about a question of its own period.
  Answer assumed(const Node& node, const Query& q) const;

  const KnowledgeTable* known_ = nullptr;  // what the period knows
  std::vector<Node> queue_;  // kept between passes, so that a pass allocates nothing once it has grown
};

}  // namespace torvek

// The lookahead of short records: the stuck question's lane, and beside it the questions the search
// would ask next under the answers it is forked under, breadth first, without guessing which answer
// is likely.
//
// On a record of a few hundred steps a pass costs about as much as the guesses that would choose
// its lanes (driver/fast/search_lookahead.hpp), but a pass of a few lanes costs little more than a
// pass of one (the kernel's step is one dependent chain). So instead of weighing answers, the
// search is forked: a comparison both ways, a centre's demand far above the target (see
// fork_lookahead.cc). Each fork is run on through what is already known, and through what its own
// line has assumed (a question about a strength the line already assumed an answer for, or one a
// rounding away from it, answers the same way; it still takes a lane, since the search will ask
// it), to the question it would be stuck at next; those questions take the pass's other lanes, the
// nearest level of the tree first. A fork is a copy of the small search machine run on for a few
// questions, so a pass's lookahead costs less than the same pass's lanes, kernel and tables.
//
// The forks only decide which strengths are integrated; every answer the search receives comes
// from a real integration, so a lane no fork needed costs its lane, never a result.
#pragma once

#include <cstddef>
#include <vector>

#include "driver/fast/demand_knowledge.hpp"
#include "driver/fast/lane_batch.hpp"
#include "driver/fast/search_lookahead.hpp"
#include "driver/fast/known_answers.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

class ForkLookahead {
 public:
  // Adds to `requests` the stuck question of `stuck` (first) and then its forks' questions, until
  // `lanes` requests take a lane of a pass (a strength that never yields takes none) or the tree
  // holds `max_nodes` questions. Forks that end the period ask nothing more.
  void explore(const SearchMachine& stuck, const LookaheadPeriod& period, std::size_t lanes,
               std::size_t max_nodes, EngineStats& stats, std::vector<LaneRequest>& requests);

 private:
  struct Node {
    SearchMachine search;  // stuck at a question nothing known settles
    std::int32_t parent;   // the node it was forked from (-1 for the stuck search)
    int answer;            // the answer of the parent's question it assumes
    // Questions its line answered from an assumption since its parent: the search asks them too, so
    // they take lanes before the node's own question.
    static constexpr int kMaxAssumed = 2;  // more are asked again in the next pass
    Query assumed_questions[kMaxAssumed];
    int assumed_count;  // of them
  };
  // Runs the fork on through what the period knows and what its line assumed. False when it ends
  // the period.
  bool run_on(Node& node) const;
  // What the line of assumptions that led to `node` says about a question of its own period.
  Answer assumed(const Node& node, const Query& q) const;

  const KnowledgeTable* known_ = nullptr;  // what the period knows
  std::vector<Node>
      queue_;  // kept between passes, so that a pass allocates nothing once it has grown
};

}  // namespace torvek

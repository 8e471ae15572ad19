// Pairs of horizontal components through the process interface: `spectrum --pair` against the
// components run on their own, and the pairs of a suite list's station ids for `spectrum --pair`
// and `elastic --pair`, with the refusals of lists that do not pair up.
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/program_run.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = TORVEK_CLI;
const fs::path kRecords = TORVEK_RECORDS_DIR;
const std::string kH1 = (kRecords / "chinohills2008_rsn8883_360.txt").string();
const std::string kH2 = (kRecords / "chinohills2008_rsn8883_090.txt").string();
const std::string kOther = (kRecords / "elcentro1940_ns_dt002.txt").string();
const std::string kOther2 = (kRecords / "elcentro1940_ns_rsn6_peer.txt").string();

using torvek::testing::slurp;
using Outcome = torvek::testing::ProgramOutcome;
using Json = nlohmann::json;

class PairCommands : public torvek::testing::ProgramTest {
 protected:
  Outcome run(const std::string& command, std::vector<std::string> args) {
    args.insert(args.begin(), command);
    return run_program(kProgram, args);
  }
  Json table(const std::string& name) { return Json::parse(slurp(path(name))); }
};

// The routine search on the records as sampled leaves many periods off target or abandoned, so
// the pair table meets every combination of found and not found.
const std::vector<std::string> kSearch{"-m", "4,8", "--search", "routine", "-n", "1", "-q"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(PairCommands, SpectrumPairHoldsEachComponentsRunAndTheirExactGeometricMean) {
  ASSERT_EQ(run("spectrum", with({"--pair", kH1, kH2, "-o", "pair.json"}, kSearch)).status, 0);
  ASSERT_EQ(run("spectrum", with({kH1, "-o", "h1.json"}, kSearch)).status, 0);
  ASSERT_EQ(run("spectrum", with({kH2, "-o", "h2.json"}, kSearch)).status, 0);
  const Json pair = table("pair.json");
  EXPECT_EQ(pair["analysis"], "spectrum_pair");
  // Each component's rows by (damping, ductility, period), from its own run.
  using Key = std::tuple<double, double, double>;
  std::map<Key, Json> h1, h2;
  for (const auto& [name, rows] : {std::pair{"h1.json", &h1}, std::pair{"h2.json", &h2}}) {
    const Json run = table(name);
    for (const Json& r : run["rows"]) (*rows)[{r["damping"], r["ductility"], r["period"]}] = r;
  }
  ASSERT_EQ(pair["rows"].size(), h1.size());
  std::map<std::string, int> statuses;
  for (const Json& row : pair["rows"]) {
    const Key key{row["damping"], row["ductility"], row["period"]};
    const Json& a = h1.at(key);
    const Json& b = h2.at(key);
    EXPECT_EQ(row["pair"], "chinohills2008_rsn8883_360+chinohills2008_rsn8883_090");
    EXPECT_EQ(row["status_h1"], a["status"]);
    EXPECT_EQ(row["status_h2"], b["status"]);
    EXPECT_EQ(row["cy_h1"], a["cy"]);
    EXPECT_EQ(row["cy_h2"], b["cy"]);
    EXPECT_EQ(row["strength_h1"], a["strength"]);
    EXPECT_EQ(row["strength_h2"], b["strength"]);
    const bool found1 = a["status"] == "found", found2 = b["status"] == "found";
    const std::string status = row["mean_status"];
    ++statuses[status];
    if (found1 && found2) {
      EXPECT_EQ(status, "found");
      const double cy1 = a["cy"], cy2 = b["cy"], s1 = a["strength"], s2 = b["strength"];
      EXPECT_EQ(row["cy_geometric_mean"].get<double>(), std::sqrt(cy1 * cy2));
      EXPECT_EQ(row["strength_geometric_mean"].get<double>(), std::sqrt(s1 * s2));
    } else {
      // Never a mean of one component, even where the other has an (off-target) strength.
      EXPECT_TRUE(row["cy_geometric_mean"].is_null());
      EXPECT_TRUE(row["strength_geometric_mean"].is_null());
      EXPECT_EQ(status, !found1 && !found2 ? "neither_found"
                        : found1           ? "h2_not_found"
                                           : "h1_not_found");
    }
  }
  for (const char* s : {"found", "h1_not_found", "h2_not_found", "neither_found"})
    EXPECT_GT(statuses[s], 0) << s;
  // The CSV carries the same rows: an absent mean is an empty cell.
  const Outcome csv = run("spectrum", with({"--pair", kH1, kH2}, kSearch));
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find(",off_target,found,"), std::string::npos);
  EXPECT_NE(csv.out.find(",,m/s2,h1_not_found\n"), std::string::npos);
}

TEST_F(PairCommands, SuiteRowsSharingAStationArePairedForBothCommands) {
  // Station A's rows are apart, and H2 is the row met second; B's components differ in length,
  // which only the elastic pair (rotating the two records together) refuses.
  write("suite.csv", "file,station,component\n" + kH1 + ",A,ch_360\n" + kOther + ",B,\n" + kH2 +
                         ",A,ch_090\n" + kOther2 + ",B,\n");
  const std::vector<std::string> periods{"--periods", "0.2,1", "-q"};
  const Outcome s =
      run("spectrum", with({"--pair", "--suite", "suite.csv", "-m", "2", "-o", "s.json"}, periods));
  ASSERT_EQ(s.status, 0) << s.err;
  const Json rows = table("s.json")["rows"];
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0]["pair"], "A");
  EXPECT_EQ(rows[0]["h1"], "ch_360");
  EXPECT_EQ(rows[0]["h2"], "ch_090");
  EXPECT_EQ(rows[2]["pair"], "B");
  // The same components given as files make the same numbers.
  ASSERT_EQ(run("spectrum", with({"--pair", kH1, kH2, "-m", "2", "-o", "f.json"}, periods)).status,
            0);
  const Json files = table("f.json")["rows"];
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_EQ(rows[i]["cy_geometric_mean"], files[i]["cy_geometric_mean"]);

  const Outcome e =
      run("elastic", with({"--pair", "--suite", "suite.csv", "-o", "e.json"}, periods));
  EXPECT_EQ(e.status, 2) << e.err;  // B's components cannot be rotated together
  EXPECT_NE(e.err.find("differ in length"), std::string::npos) << e.err;
  ASSERT_EQ(run("elastic", with({"--pair", kH1, kH2, "-o", "ef.json"}, periods)).status, 0);
  const Json elastic = table("e.json"), elastic_files = table("ef.json");
  ASSERT_EQ(elastic["rows"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(elastic["rows"][i]["pair"], "A");
    EXPECT_EQ(elastic["rows"][i]["rotd50"], elastic_files["rows"][i]["rotd50"]);
  }
}

TEST_F(PairCommands, ListsThatDoNotPairUpAndOptionsPairsDoNotTakeAreRefused) {
  write("one.csv", "file,station\n" + kH1 + ",A\n" + kH2 + ",A\n" + kOther + ",B\n");
  write("three.csv", "file,station\n" + kH1 + ",A\n" + kH2 + ",A\n" + kOther + ",A\n");
  write("none.csv", "file,station\n" + kH1 + ",A\n" + kH2 + ",\n");
  write("missing.csv",
        "file,station\n" + kH1 + ",A\nmissing.txt,A\n" + kH1 + ",B\n" + kH2 + ",B\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  for (const std::string command : {"spectrum", "elastic"}) {
    for (const Case& c : {
             Case{{"--suite", "one.csv"}, 1, "one.csv:4: station 'B' has one record"},
             Case{{"--suite", "three.csv"}, 1, "three.csv:4: station 'A' has a third record"},
             Case{{"--suite", "none.csv"}, 1, "none.csv:3: the row names no station"},
             Case{{kH1, kH2, kOther}, 1, "two by two"},
             // The pair without its second component is said, the other pair still written.
             Case{{"--suite", "missing.csv"}, 2, "missing.csv:3:"},
         }) {
      SCOPED_TRACE(command + " " + c.args.back());
      std::vector<std::string> args = with({"--pair", "--periods", "0.5", "-q"}, c.args);
      if (command == "spectrum") args = with(args, {"-m", "2"});
      const Outcome r = run(command, args);
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      if (c.status == 2) {
        EXPECT_NE(r.out.find("\nB,"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\nA,"), std::string::npos) << r.out;
      }
    }
  }
  for (const std::string option :
       {"--summary=s.csv", "--plot=p.svg", "--xlsx=w.xlsx", "--extras"}) {
    const Outcome r = run("spectrum", {"--pair", kH1, kH2, "-m", "2", option});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_NE(r.err.find("not offered with --pair"), std::string::npos) << r.err;
  }
}

}  // namespace

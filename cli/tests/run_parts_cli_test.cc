// torvek spectrum --part K/N and --merge through the process interface: N processes that each
// compute a share of the periods, and a merge of their part files, write the same bytes as one run
// (every output: CSV and JSON tables, plot, summary), and a merge refuses parts it cannot join.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kRecords = TORVEK_RECORDS_DIR;
const fs::path kPulse = fs::path(TORVEK_CLI_TEST_DATA) / "pulse_g.txt";

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class RunParts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("torvek-parts-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Run {
    int status = -1;
    std::string err;
  };
  Run run(std::vector<std::string> args) {
    std::string command = "cd " + quoted(dir_.string()) + " && " + quoted(TORVEK_CLI);
    for (const std::string& a : args) command.append(" ").append(quoted(a));
    command.append(" >").append(quoted((dir_ / "stdout").string()));
    command.append(" 2>").append(quoted((dir_ / "stderr").string()));
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(dir_ / "stderr")};
  }
  std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // Runs `job` in `count` parts and returns the part files' names.
  std::vector<std::string> run_parts(const std::vector<std::string>& job, std::size_t count) {
    std::vector<std::string> files;
    for (std::size_t k = 1; k <= count; ++k) {
      const std::string file = "part" + std::to_string(k) + "of" + std::to_string(count) + ".json";
      const Run r = run(with(job, {"--part", std::to_string(k) + "/" + std::to_string(count),
                                   "--part-file", file}));
      EXPECT_EQ(r.status, 0) << r.err;
      files.push_back(file);
    }
    return files;
  }
  fs::path dir_;
};

const std::vector<std::string> kOutputs = {"-o", "t.csv", "-o", "t.json", "--plot", "p.svg",
                                           "--summary", "s.json"};

// Two records (one failing at no period, one with periods the search cannot resolve at --nsub 1),
// two dampings and four ductilities, 23 periods: shares of 1 to 23 periods, and more shares than
// periods, merged in any order.
TEST_F(RunParts, MergedPartsWriteTheOneRunsBytes) {
  const std::vector<std::string> job = {
      "spectrum", kPulse.string(), (kRecords / "elcentro1940_ns_dt002.txt").string(), "--ductility", "1,2,4,8",
      "--damping", "0.02,0.05", "--nsub", "1", "--periods", "log:0.05:5:23", "-q", "-j", "2"};
  ASSERT_EQ(run(with(job, kOutputs)).status, 0);
  std::vector<std::string> whole;
  for (const char* name : {"t.csv", "t.json", "p.svg", "s.json"}) whole.push_back(read_text(dir_ / name));
  ASSERT_FALSE(whole[0].empty());

  for (const std::size_t count : {1u, 2u, 4u, 23u, 30u}) {
    std::vector<std::string> files = run_parts(job, count);
    std::reverse(files.begin(), files.end());  // the order given does not matter
    std::string merge;
    for (const std::string& f : files) merge += (merge.empty() ? "" : ",") + f;
    for (const char* name : {"t.csv", "t.json", "p.svg", "s.json"}) fs::remove(dir_ / name);
    const Run r = run(with(with(job, kOutputs), {"--merge", merge}));
    ASSERT_EQ(r.status, 0) << count << " parts: " << r.err;
    std::size_t i = 0;
    for (const char* name : {"t.csv", "t.json", "p.svg", "s.json"})
      EXPECT_EQ(read_text(dir_ / name), whole[i++]) << name << " from " << count << " parts";
  }
}

// --extras are computed by the merge, on the joined table.
TEST_F(RunParts, MergeAddsTheExtras) {
  const std::vector<std::string> job = {"spectrum", kPulse.string(), "--ductility", "2,4", "--nsub", "1",
                                        "--periods", "log:0.1:3:9", "-q", "--extras"};
  ASSERT_EQ(run(with(job, {"-o", "one.csv"})).status, 0);
  const std::vector<std::string> files = run_parts(job, 3);
  const Run r = run(with(job, {"-o", "merged.csv", "--merge", files[0], "--merge", files[1],
                               "--merge", files[2]}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_text(dir_ / "merged.csv"), read_text(dir_ / "one.csv"));
}

// What a merge refuses, naming the file and the problem, writing nothing.
TEST_F(RunParts, MergeRefusesPartsItCannotJoin) {
  const std::vector<std::string> job = {"spectrum", kPulse.string(), "--ductility", "2", "--nsub", "1",
                                        "--periods", "log:0.1:3:6", "-q"};
  const std::vector<std::string> parts = run_parts(job, 3);
  std::ofstream(dir_ / "other.json") << "{\"format\": \"something else\"}";
  struct Case {
    std::vector<std::string> args;  // after the job
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--merge", parts[0] + "," + parts[2]}, "the run has 3 parts, part 2 not given"},
      {{"--merge", parts[0] + "," + parts[0] + "," + parts[1]}, "both are part 1 of 3"},
      {{"--merge", parts[0] + "," + parts[1] + "," + parts[2], "--damping", "0.02"},
       "a part of another run"},
      {{"--merge", parts[0] + "," + parts[1] + "," + parts[2],
        (kRecords / "elcentro1940_ns_dt002.txt").string()},
       "a part of another run"},
      {{"--merge", "other.json"}, "other.json: not a part file"},
      {{"--merge", "absent.json"}, "absent.json: cannot be read"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = job;
    // --damping here is the run's only one: the parts were run at the default.
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"-o", "t.csv"});
    const Run r = run(args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "t.csv")) << c.message;
  }
}

// --part's own refusals: the command line is wrong, nothing is computed or written.
TEST_F(RunParts, PartRefusesWhatItCannotDo) {
  const std::vector<std::string> job = {"spectrum", kPulse.string(), "--ductility", "2", "--nsub", "1", "-q"};
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--part", "1/2"}, "go together"},
      {{"--part-file", "p.json"}, "go together"},
      {{"--part", "3/2", "--part-file", "p.json"}, "--part 3/2"},
      {{"--part", "1/2", "--part-file", "p.json", "-o", "t.csv"}, "written by the merge"},
      {{"--part", "1/2", "--part-file", "p.json", "--search", "routine"}, "only the verified"},
      {{"--merge", "p.json", "--search", "routine"}, "only the verified"},
      {{"--part", "1/2", "--part-file", "p.json", "--merge", "q.json"}, "give one"},
  };
  for (const auto& [args, message] : cases) {
    const Run r = run(with(job, args));
    EXPECT_EQ(r.status, 1) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "p.json")) << message;
  }
}

}  // namespace

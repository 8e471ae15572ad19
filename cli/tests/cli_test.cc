// The command line, driven through its process interface: arguments in; exit status, messages and
// files out. Most runs use a 3 s synthetic pulse (cli/tests/data/pulse_g.txt) at --nsub 1, which
// takes a fraction of a second and still has periods whose search is abandoned.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "torvek/elastic_strength.hpp"
#include "torvek/periods.hpp"
#include "torvek/strength_table.hpp"
#include "torvek/torvek.hpp"
#include "torvek/verified.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = TORVEK_CLI;
const fs::path kData = TORVEK_CLI_TEST_DATA;
const fs::path kPulse = kData / "pulse_g.txt";
const fs::path kElCentro = fs::path(TORVEK_RECORDS_DIR) / "elcentro1940_ns_dt002.txt";
constexpr double kGravity = 9.80665;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Outcome {
  int status = -1;  // exit status, or -1 when killed by a signal
  int signal = 0;
  std::string out, err;
};

// A scratch directory per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "torvek-cli-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // Names of the entries, sorted, leaving out the captured stdout/stderr of runs.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) {
      const std::string n = e.path().filename().string();
      if (n.rfind(".run-", 0) != 0) names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// `in_child` runs in the child just before the program starts (to set a resource limit).
pid_t spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
            const fs::path& cwd, void (*in_child)() = nullptr) {
  std::vector<char*> argv;
  std::vector<std::string> storage;
  storage.push_back(kProgram.string());
  storage.insert(storage.end(), args.begin(), args.end());
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  // Standard input is an empty file of the test's own, so the program sees end of input at once.
  const std::string empty_input = ::testing::TempDir() + "/torvek_cli_empty_stdin";
  std::ofstream(empty_input, std::ios::app).close();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open(empty_input.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    if (in_child != nullptr) in_child();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

Outcome finish(pid_t pid, const fs::path& out, const fs::path& err) {
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  Outcome r;
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// Runs the program in `dir` (stdin an empty file, stderr not a terminal).
Outcome run(const TempDir& dir, const std::vector<std::string>& args) {
  const fs::path out = dir / ".run-stdout", err = dir / ".run-stderr";
  return finish(spawn(args, out, err, dir.path()), out, err);
}

// A small RFC 4180 reader: quoted fields may hold commas and doubled quotes.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "the CSV does not end with a line break";
  return rows;
}

// The table as a list of maps column -> cell.
struct Table {
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;
};

Table read_table(const std::string& csv) {
  auto cells = parse_csv(csv);
  Table t;
  if (cells.empty()) return t;
  t.header = cells.front();
  for (std::size_t i = 1; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].size(), t.header.size()) << "row " << i;
    std::map<std::string, std::string> m;
    for (std::size_t c = 0; c < t.header.size() && c < cells[i].size(); ++c)
      m[t.header[c]] = cells[i][c];
    t.rows.push_back(std::move(m));
  }
  return t;
}

double number(const std::string& cell) {
  char* end = nullptr;
  const double v = std::strtod(cell.c_str(), &end);
  EXPECT_TRUE(!cell.empty() && *end == '\0') << "not a number: '" << cell << "'";
  return v;
}

// Reads one of this test's own two-column fixtures.
void read_columns(const fs::path& p, std::vector<double>& t, std::vector<double>& a) {
  std::ifstream in(p);
  double x, y;
  while (in >> x >> y) {
    t.push_back(x);
    a.push_back(y);
  }
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + what.size()))
    ++n;
  return n;
}

const std::vector<std::string> kNumeric = {"strength", "cy", "dy", "du"};

// --- One run, several tables -------------------------------------------------------------------

// -o given more than once writes the one result in each file's format: every file is the same
// bytes as a run that writes that file alone, the other outputs are unchanged, and the files are
// installed as a set (a file that cannot be written leaves none of them).
TEST(CliSeveralTables, EachFileIsTheSingleRunsTableAndTheyAreInstalledTogether) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "PULSE" and "PULSE2" stand for two copies of the fixture
    std::vector<std::string> others;  // other outputs the run writes (compared as well)
  };
  const std::vector<Case> cases = {
      {"spectrum", {"spectrum", "PULSE", "-m", "1,4", "-n", "1", "-q", "--summary", "s.csv"},
       {"s.csv"}},
      {"spectrum_plot", {"spectrum", "PULSE", "-m", "2", "-n", "1", "-q", "--plot", "p.svg"},
       {"p.svg"}},
      {"elastic", {"elastic", "PULSE", "-q", "--plot", "p.svg"}, {"p.svg"}},
      {"elastic_pair", {"elastic", "--pair", "PULSE", "PULSE2", "-q"}, {}},
      {"ductility", {"ductility", "PULSE", "--R", "2", "-n", "1", "-q"}, {}},
      {"measures", {"measures", "PULSE", "-q", "--husid", "h.svg"}, {"h.svg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::copy_file(kPulse, dir / "pulse2.txt");
    std::vector<std::string> args;
    for (const auto& a : c.args) {
      args.push_back(a == "PULSE" ? kPulse.string() : a == "PULSE2" ? "pulse2.txt" : a);
    }
    auto with = [&](std::initializer_list<std::string> more) {
      std::vector<std::string> all = args;
      all.insert(all.end(), more);
      return all;
    };
    const Outcome both = run(dir, with({"-o", "both.csv", "-o", "both.json"}));
    ASSERT_EQ(both.status, 0) << both.err;
    std::map<std::string, std::string> from_both;
    for (const std::string& f : c.others) from_both[f] = slurp(dir / f);
    ASSERT_EQ(run(dir, with({"-o", "one.csv"})).status, 0);
    for (const std::string& f : c.others) EXPECT_EQ(slurp(dir / f), from_both[f]) << f;
    ASSERT_EQ(run(dir, with({"-o", "one.json"})).status, 0);
    EXPECT_EQ(slurp(dir / "both.csv"), slurp(dir / "one.csv"));
    EXPECT_EQ(slurp(dir / "both.json"), slurp(dir / "one.json"));
    EXPECT_NE(slurp(dir / "both.csv"), slurp(dir / "both.json"));
    EXPECT_EQ(run(dir, with({"-o", "one.csv"})).out, "");

    // The second file's directory does not exist: nothing is written, the first is not replaced.
    { std::ofstream(dir / "kept.csv") << "old table\n"; }
    const Outcome failed = run(dir, with({"-o", "kept.csv", "-o", "missing/t.json"}));
    EXPECT_EQ(failed.status, 4) << failed.err;
    EXPECT_NE(failed.err.find("missing/t.json"), std::string::npos) << failed.err;
    EXPECT_EQ(slurp(dir / "kept.csv"), "old table\n");
  }
}

// --- Help and version -------------------------------------------------------------------------

TEST(CliInfo, VersionIsTheProjectVersion) {
  TempDir dir;
  const Outcome r = run(dir, {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("torvek ") + TORVEK_CLI_VERSION + "\n");
}

TEST(CliInfo, HelpExplainsNsubExitCodesAndGivesExamples) {
  TempDir dir;
  const Outcome top = run(dir, {"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_NE(top.out.find("torvek spectrum "), std::string::npos) << top.out;

  const Outcome r = run(dir, {"spectrum", "--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* needle :
       {"--ductility", "--damping", "--nsub", "--input-format", "--format", "--plot", "--units",
        "--quiet", "every period is abandoned", "the same as 10", "integrated as sampled",
        "Exit status", "Examples"}) {
    EXPECT_NE(r.out.find(needle), std::string::npos) << needle;
  }
}

// --help-json describes the options the parser has, as --help shows them: the same options, each
// with the same value name and default, flags without a value, choices where the value is a name
// from a list; it ends the run at once, even without the options a run requires.
TEST(CliInfo, HelpJsonDescribesEveryOptionAsHelpShowsIt) {
  TempDir dir;
  // "  -z,--damping XI,...=0.05 ...": the value's name one space after the option's, the help two.
  const std::regex line(R"(^\s+(?:-\w,)?--([\w-]+)(?:,-\w)?(?: ([^\s=]+)(?:=(\S+))?)?)");
  for (const std::string command : {"spectrum", "elastic", "response", "ductility", "collapse"}) {
    const Outcome help = run(dir, {command, "--help"});
    const Outcome described = run(dir, {command, "--help-json"});
    ASSERT_EQ(described.status, 0) << command << "\n" << described.err;
    EXPECT_EQ(described.err, "") << command;
    EXPECT_EQ(help.out.find("--help-json"), std::string::npos)
        << command << ": a tool's flag, not in --help";
    const nlohmann::json doc = nlohmann::json::parse(described.out);
    EXPECT_EQ(doc["command"], command);
    std::map<std::string, nlohmann::json> options;
    for (const nlohmann::json& o : doc["options"]) options[o["name"].get<std::string>()] = o;
    ASSERT_EQ(options.count("files") + options.count("file"), 1u)
        << command << ": the records' positional";

    std::size_t listed = 0;
    std::istringstream lines(help.out);
    for (std::string text; std::getline(lines, text);) {
      std::smatch m;
      if (!std::regex_search(text, m, line) || m[1] == "help") continue;
      ++listed;
      const std::string name = m[1], type = m[2], fallback = m[3];
      ASSERT_EQ(options.count(name), 1u) << command << " --" << name;
      const nlohmann::json& o = options[name];
      EXPECT_EQ(o["type"], type) << command << " --" << name;
      EXPECT_EQ(o["default"], fallback) << command << " --" << name;
      EXPECT_EQ(o["kind"] == "flag", type.empty()) << command << " --" << name;
      EXPECT_NE(std::find(o["names"].begin(), o["names"].end(), "--" + name), o["names"].end());
      if (!o["choices"].is_null()) {
        std::string spelled;
        for (const auto& c : o["choices"])
          spelled += (spelled.empty() ? "" : "|") + c.get<std::string>();
        EXPECT_EQ(spelled, type) << command << " --" << name;
      }
    }
    EXPECT_EQ(listed + 1, options.size()) << command << ": one more, the records";
  }
  // Choices are names a check accepts, not a file's extensions.
  const nlohmann::json spectrum = nlohmann::json::parse(run(dir, {"spectrum", "--help-json"}).out);
  for (const nlohmann::json& o : spectrum["options"]) {
    if (o["name"] == "search") {
      EXPECT_EQ(o["choices"], nlohmann::json({"verified", "routine"}));
    }
    if (o["name"] == "plot") {
      EXPECT_TRUE(o["choices"].is_null());
    }
    if (o["name"] == "ductility") {
      EXPECT_TRUE(o["required"] == true && o["kind"] == "list");
    }
  }
  EXPECT_TRUE(dir.entries().empty());
}

// --help-json says which options' values name an input file, and of what kind, so that a tool
// (the web page) can supply the file: a list of records, a file or a text, @FILE; no other option
// of any command reads one. The marks add nothing to --help (the test above).
TEST(CliInfo, HelpJsonNamesTheOptionsThatReadAFile) {
  TempDir dir;
  struct Case {
    const char* command;
    std::map<std::string, std::string> reads;  // option -> kind; every other option: null
  };
  for (const Case& c : {Case{"spectrum", {{"suite", "record-list"}, {"periods", "at-file"}}},
                        Case{"elastic", {{"periods", "at-file"}}},
                        Case{"ductility", {{"periods", "at-file"}}},
                        Case{"scale", {{"target", "file-or-text"}, {"periods", "at-file"}}},
                        Case{"response", {}}, Case{"measures", {}}}) {
    const Outcome described = run(dir, {c.command, "--help-json"});
    ASSERT_EQ(described.status, 0) << c.command;
    std::map<std::string, std::string> found;
    const nlohmann::json doc = nlohmann::json::parse(described.out);
    for (const nlohmann::json& o : doc["options"]) {
      ASSERT_TRUE(o.contains("reads")) << c.command << " --" << o["name"];
      if (!o["reads"].is_null()) found[o["name"].get<std::string>()] = o["reads"].get<std::string>();
    }
    EXPECT_EQ(found, c.reads) << c.command;
  }
}

// --- Command-line mistakes: exit 1, a message, and nothing written -----------------------------

struct UsageCase {
  const char* name;
  std::vector<std::string> args;  // "PULSE" stands for the fixture's path
  const char* message;            // part of the message on stderr
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class CliUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, ExitsOneWithAMessageAndWritesNothing) {
  TempDir dir;
  std::vector<std::string> args;
  for (const auto& a : GetParam().args) args.push_back(a == "PULSE" ? kPulse.string() : a);
  const Outcome r = run(dir, args);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_TRUE(dir.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    testing::Values(
        UsageCase{"no_subcommand", {}, "subcommand"},
        UsageCase{"no_file", {"spectrum", "--ductility", "2"}, "files"},
        UsageCase{"no_ductility", {"spectrum", "PULSE", "-o", "t.csv"}, "--ductility"},
        UsageCase{"ductility_zero",
                  {"spectrum", "PULSE", "--ductility", "2,0", "-o", "t.csv"},
                  "--ductility: 0"},
        UsageCase{"ductility_nan",
                  {"spectrum", "PULSE", "--ductility", "nan", "-o", "t.csv"},
                  "--ductility"},
        UsageCase{"ductility_twice",
                  {"spectrum", "PULSE", "--ductility", "2,4,2", "-o", "t.csv"},
                  "given twice"},
        UsageCase{"ductility_text",
                  {"spectrum", "PULSE", "--ductility", "two", "-o", "t.csv"},
                  "--ductility"},
        UsageCase{"damping_in_percent",
                  {"spectrum", "PULSE", "-m", "2", "--damping", "5", "-o", "t.csv"},
                  "0.05 is 5 %"},
        UsageCase{"damping_negative",
                  {"spectrum", "PULSE", "-m", "2", "--damping", "-0.01", "-o", "t.csv"},
                  "--damping"},
        UsageCase{"nsub_text",
                  {"spectrum", "PULSE", "-m", "2", "--nsub", "ten", "-o", "t.csv"},
                  "--nsub"},
        UsageCase{"nsub_too_big",
                  {"spectrum", "PULSE", "-m", "2", "--nsub", "3000000000", "-o", "t.csv"},
                  "--nsub"},
        UsageCase{"format",
                  {"spectrum", "PULSE", "-m", "2", "--format", "xml", "-o", "t.csv"},
                  "--format"},
        UsageCase{"plot_extension",
                  {"spectrum", "PULSE", "-m", "2", "--plot", "p.eps", "-o", "t.csv"},
                  ".svg, .png or .pdf"},
        UsageCase{"plot_is_output",
                  {"spectrum", "PULSE", "-m", "2", "--plot", "t.svg", "-o", "t.svg"},
                  "same file"},
        UsageCase{"output_is_input",
                  {"spectrum", "PULSE", "-m", "2", "-o", "PULSE"},
                  "overwrite an input"},
        UsageCase{
            "file_twice", {"spectrum", "PULSE", "PULSE", "-m", "2", "-o", "t.csv"}, "given twice"},
        UsageCase{"units",
                  {"spectrum", "PULSE", "-m", "2", "--units", "furlong/s2", "-o", "t.csv"},
                  "--units"},
        UsageCase{"input_format",
                  {"spectrum", "PULSE", "-m", "2", "--input-format", "sac", "-o", "t.csv"},
                  "--input-format"},
        UsageCase{
            "jobs_zero", {"spectrum", "PULSE", "-m", "2", "-j", "0", "-o", "t.csv"}, "--jobs"},
        UsageCase{"unknown_option",
                  {"spectrum", "PULSE", "-m", "2", "--ductilty", "2", "-o", "t.csv"},
                  "--ductilty"},
        // Strict lists: an empty item, hexadecimal, a value that is not there at all.
        UsageCase{"ductility_empty_item",
                  {"spectrum", "PULSE", "-m", "4,,2", "-o", "t.csv"},
                  "item 2 of '4,,2' is empty"},
        UsageCase{"ductility_trailing_comma",
                  {"spectrum", "PULSE", "-m", "4,", "-o", "t.csv"},
                  "item 2 of '4,' is empty"},
        UsageCase{"ductility_hex",
                  {"spectrum", "PULSE", "-m", "0x10", "-o", "t.csv"},
                  "'0x10' is not a decimal number"},
        UsageCase{"ductility_inf",
                  {"spectrum", "PULSE", "-m", "inf", "-o", "t.csv"},
                  "'inf' is not a decimal number"},
        UsageCase{"damping_empty",
                  {"spectrum", "PULSE", "-m", "2", "--damping", "", "-o", "t.csv"},
                  "--damping: an empty value"},
        UsageCase{"damping_blank",
                  {"spectrum", "PULSE", "-m", "2", "--damping", " ", "-o", "t.csv"},
                  "--damping: an empty value"},
        UsageCase{"nsub_hex",
                  {"spectrum", "PULSE", "-m", "2", "--nsub", "0x10", "-o", "t.csv"},
                  "'0x10' is not a whole number"},
        UsageCase{"nsub_fraction",
                  {"spectrum", "PULSE", "-m", "2", "--nsub", "2.5", "-o", "t.csv"},
                  "'2.5' is not a whole number"},
        // One policy for every front end: nsub from 1, columns counted from 1.
        UsageCase{"nsub_zero",
                  {"spectrum", "PULSE", "-m", "2", "--nsub", "0", "-o", "t.csv"},
                  "--nsub: 0 is not"},
        UsageCase{"nsub_negative",
                  {"spectrum", "PULSE", "-m", "2", "--nsub", "-1", "-o", "t.csv"},
                  "--nsub: -1 is not"},
        UsageCase{"column_zero",
                  {"spectrum", "PULSE", "-m", "2", "--column", "0", "-o", "t.csv"},
                  "columns count from 1"},
        UsageCase{"max_input_size_zero",
                  {"spectrum", "PULSE", "-m", "2", "--max-input-size", "0", "-o", "t.csv"},
                  "--max-input-size"},
        UsageCase{"input_wait_text",
                  {"spectrum", "PULSE", "-m", "2", "--input-wait", "soon", "-o", "t.csv"},
                  "--input-wait"},
        // -o more than once: files in their extensions' formats, each named once.
        UsageCase{"output_twice",
                  {"spectrum", "PULSE", "-m", "2", "-o", "t.csv", "-o", "./t.csv"},
                  "-o ./t.csv is given twice"},
        UsageCase{"output_stdout_among_files",
                  {"elastic", "PULSE", "-o", "t.csv", "-o", "-"},
                  "standard output takes one table"},
        UsageCase{"output_several_with_format",
                  {"ductility", "PULSE", "--R", "2", "-o", "t.csv", "-o", "t.json", "--format",
                   "json"},
                  "--format applies to a single -o"},
        UsageCase{"output_second_is_input",
                  {"measures", "PULSE", "-o", "t.csv", "-o", "PULSE"},
                  "overwrite an input"},
        UsageCase{"output_second_extension",
                  {"spectrum", "PULSE", "-m", "2", "-o", "t.csv", "-o", "t.xml"},
                  "-o t.xml: unknown extension"},
        UsageCase{"output_second_is_plot",
                  {"spectrum", "PULSE", "-m", "2", "-o", "t.csv", "-o", "t.json", "--plot",
                   "t.json"},
                  ".svg, .png or .pdf"},
        UsageCase{"output_second_is_summary",
                  {"spectrum", "PULSE", "-m", "2", "-o", "t.csv", "-o", "s.json", "--summary",
                   "s.json"},
                  "--summary and -o name the same file, s.json"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// The same record under another name is one record: a hard link used to count as a second one
// (it has a name of its own; only its device and inode are the same), while a symbolic link and
// ./a.txt were refused.
TEST(CliInputs, TheSameRecordUnderAnotherNameCountsOnce) {
  TempDir dir;
  fs::create_directory(dir / "suite");
  fs::copy_file(kPulse, dir / "suite" / "a.txt");
  fs::create_hard_link(dir / "suite" / "a.txt", dir / "suite" / "b.txt");
  fs::create_symlink("a.txt", dir / "suite" / "c.link");
  for (const std::string other : {"suite/b.txt", "suite/c.link", "./suite/a.txt"}) {
    const Outcome r = run(dir, {"spectrum", "suite/a.txt", other, "-m", "2", "-o", "t.csv"});
    EXPECT_EQ(r.status, 1) << other << ": " << r.err;
    EXPECT_NE(r.err.find(other + " is given twice: it is the same file as suite/a.txt"),
              std::string::npos)
        << r.err;
  }
  // A directory that holds a record and a hard link to it: the record once, with a note.
  const Outcome r = run(dir, {"spectrum", "suite", "-m", "2", "--nsub", "1", "--format", "csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("skipped suite/b.txt: already given"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("skipped suite/c.link: already given"), std::string::npos) << r.err;
  std::set<std::string> records;
  for (const auto& row : parse_csv(r.out)) records.insert(row.at(0));
  EXPECT_EQ(records, (std::set<std::string>{"record", "a"}));
}

// --- The table -------------------------------------------------------------------------------

// Every row of the routine search's CSV against the engine itself, bit for bit, its strengths
// integrated again for `achieved` and the status, and the derived columns against their
// definitions.
TEST(CliTable, RoutineRowsAreTheEngineResultsCheckedWithDerivedColumns) {
  TempDir dir;
  const std::vector<double> damping = {0.02, 0.05};
  const std::vector<double> ductility = {1, 2, 4, 8};
  const Outcome r =
      run(dir, {"spectrum", kPulse.string(), "--ductility", "1,2,4,8", "--damping", "0.02,0.05",
                "--nsub", "1", "--search", "routine", "-q", "-o", "t.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  const Table t = read_table(slurp(dir / "t.csv"));
  const std::vector<std::string> header = {
      "record", "damping", "ductility", "period",   "strength", "unit",      "input_unit",
      "cy",     "dy",      "du",        "disp_unit", "R",       "achieved", "status",
      "solutions", "integrations"};
  EXPECT_EQ(t.header, header);
  ASSERT_EQ(t.rows.size(), damping.size() * ductility.size() * torvek::kPeriodCount);

  std::vector<double> time, accel;
  read_columns(kPulse, time, accel);
  std::size_t i = 0, abandoned = 0, off_target = 0, found = 0;
  for (double xi : damping) {
    std::vector<torvek::OscillatorProperties> oscillators;
    for (int k = 1; k <= torvek::kPeriodCount; ++k)
      oscillators.push_back(torvek::routine_oscillator(k, xi));
    const std::vector<double> fe =
        torvek::elastic_strengths(time, accel, 1, oscillators, {torvek::Engine::reference});
    for (double mu : ductility) {
      const torvek::Spectrum spectrum =
          torvek::compute_spectrum(time, accel, {1, xi, mu}, {torvek::Engine::reference});
      for (int p = 0; p < torvek::kPeriodCount; ++p, ++i) {
        const auto& row = t.rows[i];
        const auto& want = spectrum.periods[p];
        SCOPED_TRACE(testing::Message() << "row " << i + 1);
        EXPECT_EQ(row.at("record"), "pulse_g");
        EXPECT_EQ(number(row.at("damping")), xi);
        EXPECT_EQ(number(row.at("ductility")), mu);
        // The shortest decimal of the single-precision period, which gives it back exactly.
        EXPECT_EQ(row.at("period"), torvek::format_period(want.period));
        EXPECT_EQ(torvek::recover_period(row.at("period"), true), want.period);
        EXPECT_EQ(row.at("unit"), "m/s2");
        EXPECT_EQ(row.at("input_unit"), "g");
        EXPECT_EQ(row.at("disp_unit"), "m");
        EXPECT_EQ(row.at("integrations"), std::to_string(want.integrations));
        EXPECT_EQ(row.at("solutions"), "");
        if (!want.found) {
          ++abandoned;
          EXPECT_EQ(row.at("status"), "abandoned");
          for (const auto& c : kNumeric) EXPECT_EQ(row.at(c), "") << c;
          EXPECT_EQ(row.at("R"), "");
          EXPECT_EQ(row.at("achieved"), "");
          continue;
        }
        // A record in g: Cy is the strength searched, the strength column that in m/s2.
        const double fy = number(row.at("cy"));
        EXPECT_EQ(fy, want.strength);  // shortest round-trip text reads back to the same bits
        EXPECT_EQ(number(row.at("strength")), fy * kGravity);
        const double demand =
            torvek::ductility_demands(time, accel, 1, std::vector{oscillators[p]}, std::vector{fy},
                                      {torvek::Engine::reference})[0];
        EXPECT_EQ(number(row.at("achieved")), demand);
        const bool inside = demand >= mu * 0.99 && demand <= mu * 1.01;
        EXPECT_EQ(row.at("status"), inside ? "found" : "off_target");
        ++(inside ? found : off_target);
        const double omega = 2 * std::numbers::pi / want.period;
        EXPECT_DOUBLE_EQ(number(row.at("dy")), fy * kGravity / (omega * omega));
        EXPECT_DOUBLE_EQ(number(row.at("du")), mu * number(row.at("dy")));
        EXPECT_EQ(number(row.at("R")), fe[p] / fy);
      }
    }
  }
  EXPECT_GT(abandoned, 0u) << "the fixture no longer exercises abandoned periods";
  EXPECT_GT(off_target, 0u) << "the fixture no longer exercises strengths outside the band";
  EXPECT_GT(found, 0u);
}

// The default search: every found row's strength integrated again lies inside the band, R is Fe/Fy
// (no ductility 1 needed), and rows without a strength say why.
TEST(CliTable, VerifiedRowsReintegrateInsideTheBand) {
  TempDir dir;
  const Outcome r = run(dir, {"spectrum", kPulse.string(), "-m", "2,4", "--nsub", "1", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Table t = read_table(r.out);  // no -o: the table goes to standard output
  ASSERT_EQ(t.rows.size(), 2u * torvek::kPeriodCount);
  EXPECT_EQ(t.rows.front().at("damping"), "0.05");  // the default damping
  std::vector<double> time, accel;
  read_columns(kPulse, time, accel);
  std::size_t found = 0;
  for (const auto& row : t.rows) {
    SCOPED_TRACE(testing::Message() << row.at("ductility") << " at " << row.at("period") << " s");
    EXPECT_EQ(row.at("integrations"), "");
    EXPECT_FALSE(row.at("solutions").empty());
    const std::string& status = row.at("status");
    if (status != "found") {
      EXPECT_TRUE(status == "not_reachable" || status == "unresolved") << status;
      EXPECT_EQ(row.at("strength"), "");
      EXPECT_EQ(row.at("achieved"), "");
      continue;
    }
    ++found;
    const double mu = number(row.at("ductility")), fy = number(row.at("cy"));  // searched in g
    // The default grid is the routine's: single-precision periods, each the float nearest its
    // decimal.
    const auto oscillator =
        torvek::oscillator_at_period(torvek::recover_period(row.at("period"), true), 0.05);
    const double demand = torvek::ductility_demands(
        time, accel, 1, std::vector{oscillator}, std::vector{fy}, {torvek::Engine::reference})[0];
    EXPECT_EQ(number(row.at("achieved")), demand);
    EXPECT_GE(demand, mu * 0.99);
    EXPECT_LE(demand, mu * 1.01);
    const double fe = torvek::elastic_strengths(time, accel, 1, std::vector{oscillator})[0];
    EXPECT_EQ(number(row.at("R")), fe / fy);
  }
  EXPECT_GT(found, 700u);
}

// R is Fe / Fy, so it is in the table and can be plotted without ductility 1 among the targets.
TEST(CliTable, ReductionFactorNeedsNoElasticSpectrum) {
  TempDir dir;
  const Outcome r = run(dir, {"spectrum", kPulse.string(), "-m", "2,4", "--nsub", "1", "-q", "-o",
                              "t.csv", "--plot", "p.svg", "--plot-y", "R"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Table t = read_table(slurp(dir / "t.csv"));
  std::size_t with_r = 0;
  for (const auto& row : t.rows) with_r += !row.at("R").empty();
  EXPECT_GT(with_r, 700u);
  EXPECT_NE(slurp(dir / "p.svg").find("R = Fe / Fy"), std::string::npos);
}

// The JSON header says which search made the table, its band, the unit of the strengths and how a
// period's exact value is recovered from its shortest decimal; a record in cm/s2 keeps its own unit
// in the records list while its strengths are in g.
TEST(CliTable, JsonHeaderDescribesTheSearch) {
  TempDir dir;
  const Outcome v = run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "--units",
                              "cm/s2", "--tolerance", "0.02", "--format", "json", "-q"});
  ASSERT_EQ(v.status, 0) << v.err;
  const auto a = nlohmann::json::parse(v.out);
  EXPECT_EQ(a["search"], "verified");
  EXPECT_EQ(a["tolerance"], 0.02);
  EXPECT_EQ(a["strength_unit"], "m/s2");
  EXPECT_EQ(a["periods_are"], "single precision");
  EXPECT_EQ(a["records"][0]["unit"], "cm/s2");
  EXPECT_EQ(a["rows"][0]["period"], 0.01);
  for (const auto& row : a["rows"]) {
    if (row["status"] != "found") continue;
    EXPECT_LE(std::abs(row["achieved"].get<double>() / 2 - 1), 0.02);
  }
  const Outcome grid = run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "--periods",
                                 "0.3,1.7", "--format", "json", "-q"});
  ASSERT_EQ(grid.status, 0) << grid.err;
  EXPECT_EQ(nlohmann::json::parse(grid.out)["periods_are"], "double precision");
  const Outcome r = run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "--search",
                              "routine", "--format", "json", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto b = nlohmann::json::parse(r.out);
  EXPECT_EQ(b["search"], "routine");
  EXPECT_EQ(b["tolerance"], 0.01);
  EXPECT_TRUE(b["rows"][0]["solutions"].is_null());
}

// --periods: any grid for the verified search, periods beyond 4 s too, printed as short decimals;
// the routine search has only its own grid and refuses another before any work.
TEST(CliTable, PeriodsGridForTheVerifiedSearchOnly) {
  TempDir dir;
  const Outcome v = run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-q",
                              "--periods", "0.1,0.25,1,6.5"});
  ASSERT_EQ(v.status, 0) << v.err;
  const Table t = read_table(v.out);
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(t.rows[0].at("period"), "0.1");
  EXPECT_EQ(t.rows[1].at("period"), "0.25");
  EXPECT_EQ(t.rows[3].at("period"), "6.5");
  const Outcome r = run(dir, {"spectrum", kPulse.string(), "-m", "2", "--search", "routine",
                              "--periods", "0.1,1", "-q", "-o", "t.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--periods: the routine search computes its own 400 periods"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "t.csv"));
  const Outcome same = run(dir, {"spectrum", kPulse.string(), "-m", "2", "--search", "routine",
                                 "--periods", "routine", "--nsub", "1", "-q"});
  EXPECT_EQ(same.status, 0) << same.err;
  const Outcome tol = run(dir, {"spectrum", kPulse.string(), "-m", "2", "--search", "routine",
                                "--tolerance", "0.02", "-q"});
  EXPECT_EQ(tol.status, 1);
  EXPECT_NE(tol.err.find("--tolerance"), std::string::npos) << tol.err;
}

// --model/--alpha: the verified search with another spring law finds other strengths, each inside
// its band, in a table of the same columns plus the law's (model, alpha, pdelta, law_parameters)
// whose JSON header names the law (an epp header and table do not, as before); the routine search
// and parameters out of range are usage errors, before any work.
TEST(CliTable, SpringModelOfTheVerifiedSearch) {
  TempDir dir;
  const std::vector<std::string> common = {"spectrum",  kElCentro.string(), "-m",       "2,4",
                                           "--periods", "0.3,1,2",          "--format", "json",
                                           "-q"};
  const Outcome epp = run(dir, common);
  ASSERT_EQ(epp.status, 0) << epp.err;
  const auto e = nlohmann::json::parse(epp.out);
  EXPECT_FALSE(e.contains("model"));
  EXPECT_FALSE(e.contains("alpha"));
  for (const std::string model : {"bilinear", "clough"}) {
    auto args = common;
    args.insert(args.end(), {"--model", model, "--alpha", "0.05"});
    const Outcome o = run(dir, args);
    ASSERT_EQ(o.status, 0) << o.err;
    const auto j = nlohmann::json::parse(o.out);
    EXPECT_EQ(j["model"], model);
    EXPECT_EQ(j["alpha"], 0.05);
    const auto with_law = torvek::command_line_columns(false, true);
    EXPECT_EQ(j["columns"], std::vector<std::string>(with_law.begin(), with_law.end()));
    const auto without = torvek::command_line_columns(false, false);
    EXPECT_EQ(e["columns"], std::vector<std::string>(without.begin(), without.end()));
    ASSERT_EQ(j["rows"].size(), e["rows"].size());
    for (const auto& row : j["rows"]) {
      ASSERT_EQ(row["model"], model);
      ASSERT_EQ(row["alpha"], 0.05);
      ASSERT_EQ(row["pdelta"], 0.0);
      ASSERT_EQ(row["law_parameters"], "");
    }
    int found = 0, other = 0;
    for (std::size_t i = 0; i < j["rows"].size(); ++i) {
      const auto& row = j["rows"][i];
      if (row["status"] != "found") continue;
      ++found;
      EXPECT_LE(std::abs(row["achieved"].get<double>() / row["ductility"].get<double>() - 1), 0.01)
          << model;
      other += row["strength"] != e["rows"][i]["strength"];
    }
    EXPECT_GE(found, 5) << model;
    EXPECT_GE(other, 3) << model;
  }
  struct Refused {
    std::vector<std::string> args;
    std::string message;
  };
  const Refused refused[] = {
      {{"--search", "routine", "--model", "bilinear"}, "--model/--alpha: the routine search"},
      {{"--search", "routine", "--alpha", "0.1"}, "--model/--alpha: the routine search"},
      {{"--model", "epp", "--alpha", "0.1"}, "--alpha"},
      {{"--model", "clough", "--alpha", "1"}, "--alpha"},
      {{"--model", "kinematic"}, "--model"},
  };
  for (const Refused& r : refused) {
    std::vector<std::string> args = {"spectrum", kPulse.string(), "-m", "2", "-q", "-o", "t.csv"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const Outcome o = run(dir, args);
    EXPECT_EQ(o.status, 1) << r.args[1];
    EXPECT_NE(o.err.find(r.message), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir.path() / "t.csv"));
  }
}

// JSON holds the same cells as CSV, null where CSV leaves a cell empty.
TEST(CliTable, JsonCarriesTheSameRowsAsCsv) {
  TempDir dir;
  const std::vector<std::string> common = {"spectrum", kPulse.string(), "-m", "1,3", "-z",
                                           "0.05,0.1", "--nsub",        "1",  "-q"};
  auto args = common;
  args.insert(args.end(), {"-o", "t.csv"});
  ASSERT_EQ(run(dir, args).status, 0);
  args = common;
  args.insert(args.end(), {"-o", "t.json"});  // json chosen from the extension
  ASSERT_EQ(run(dir, args).status, 0);

  const Table csv = read_table(slurp(dir / "t.csv"));
  const auto json = nlohmann::json::parse(slurp(dir / "t.json"));
  EXPECT_EQ(json["program"], "torvek");
  EXPECT_EQ(json["version"], TORVEK_CLI_VERSION);
  EXPECT_EQ(json["nsub"], 1);
  EXPECT_EQ(json["damping"], nlohmann::json({0.05, 0.1}));
  EXPECT_EQ(json["ductility"], nlohmann::json({1.0, 3.0}));
  EXPECT_EQ(json["columns"].get<std::vector<std::string>>(), csv.header);
  ASSERT_EQ(json["records"].size(), 1u);
  EXPECT_EQ(json["records"][0]["record"], "pulse_g");
  EXPECT_EQ(json["records"][0]["samples"], 301);
  EXPECT_EQ(json["records"][0]["unit"], "g");

  const auto& rows = json["rows"];
  ASSERT_EQ(rows.size(), csv.rows.size());
  std::size_t nulls = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i + 1);
    EXPECT_EQ(rows[i].size(), csv.header.size());
    for (const auto& column : csv.header) {
      const auto& cell = csv.rows[i].at(column);
      const auto& value = rows[i].at(column);
      if (value.is_null()) {
        ++nulls;
        EXPECT_EQ(cell, "") << column;
      } else if (value.is_string()) {
        EXPECT_EQ(value.get<std::string>(), cell) << column;
      } else {
        EXPECT_EQ(value.get<double>(), number(cell)) << column;  // the same bits both ways
      }
    }
  }
  EXPECT_GT(nulls, 0u);
}

// The CSV header, the JSON header's "columns" and the keys of every JSON row, in their order, are
// the command line's columns of the registry in torvek/strength_table.hpp, with and without
// --extras, for both searches.
TEST(CliTable, ColumnsAreTheRegistrysInOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool extras;
    bool other_law;
  };
  const std::vector<Case> cases = {
      {"verified", {"--periods", "0.3,1"}, false, false},
      {"verified_extras", {"--periods", "0.3,1", "--extras"}, true, false},
      {"routine", {"--search", "routine"}, false, false},
      {"clough", {"--periods", "0.3,1", "--model", "clough", "--alpha", "0.05"}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    for (const torvek::SpectrumColumn& column : torvek::spectrum_columns()) {
      if (torvek::in_command_line_table(column, c.extras, c.other_law))
        expected.emplace_back(column.name);
    }
    const auto listed = torvek::command_line_columns(c.extras, c.other_law);
    ASSERT_EQ(std::vector<std::string>(listed.begin(), listed.end()), expected);

    TempDir dir;
    for (const char* file : {"t.csv", "t.json"}) {
      std::vector<std::string> args = {
          "spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-q", "-o", file};
      args.insert(args.end(), c.options.begin(), c.options.end());
      ASSERT_EQ(run(dir, args).status, 0) << file;
    }
    EXPECT_EQ(read_table(slurp(dir / "t.csv")).header, expected);
    const auto json = nlohmann::ordered_json::parse(slurp(dir / "t.json"));
    EXPECT_EQ(json["columns"].get<std::vector<std::string>>(), expected);
    ASSERT_FALSE(json["rows"].empty());
    for (const auto& row : json["rows"]) {
      std::vector<std::string> keys;
      for (const auto& item : row.items()) keys.push_back(item.key());
      ASSERT_EQ(keys, expected);
    }
  }
}

// `torvek spectrum --help` lists the table's columns from the same registry, in the table's order
// (the --extras ones after the others, the spring law's in their place), so that the help cannot
// describe a column the table lacks.
TEST(CliTable, HelpListsTheColumnsInOrder) {
  TempDir dir;
  const Outcome r = run(dir, {"spectrum", "--help"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t start = r.out.find("Table columns");
  ASSERT_NE(start, std::string::npos) << r.out;
  std::istringstream lines(r.out.substr(start));
  std::vector<std::string> listed;
  for (std::string line; std::getline(lines, line) && line.find("status is one of") != 0;) {
    if (line.rfind("  ", 0) == 0) {
      std::istringstream words(line);
      std::string name;
      words >> name;
      listed.push_back(name);
    }
  }
  const auto columns = torvek::command_line_columns(true, true);
  EXPECT_EQ(listed, std::vector<std::string>(columns.begin(), columns.end()));
  for (const char* status : {"found", "off_target", "not_reachable", "invalid_record"})
    EXPECT_NE(r.out.find(status), std::string::npos) << status;
}

// The C routine's nsub conventions (0: an empty record, every period abandoned; negative: 10) are
// not offered on the command line; the same run is refused before anything is read or written.
TEST(CliTable, NsubZeroIsRefusedBeforeAnyWork) {
  TempDir dir;
  const Outcome r = run(dir, {"spectrum", kPulse.string(), "-m", "1,2", "--nsub", "0", "-q", "-o",
                              "t.csv", "--plot", "p.svg"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("--nsub: 0 is not a number of sub-steps"), std::string::npos) << r.err;
  EXPECT_TRUE(dir.entries().empty());
}

// Results do not depend on the number of threads, and the fast engine gives the reference's bits:
// for the verified search (its periods shared out over the threads, with the extras), and for the
// routine's, whose Fe and achieved demands the fast engine measures in the spare lanes of its
// passes (El Centro at nsub 1 is long enough for the passes to speculate and so to have spare
// lanes) and the reference engine integrates on their own.
TEST(CliTable, ThreadsAndEngineDoNotChangeTheTable) {
  TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {"spectrum", kPulse.string(), "-m", "1,2,4,8", "-z", "0,0.05", "--nsub", "1", "-q"},
      {"spectrum", kPulse.string(), "-m", "2,4", "--nsub", "2", "--extras", "-q"},
      {"spectrum", kElCentro.string(), "-m", "1,2,4,8", "--nsub", "1", "--search", "routine", "-q"},
  };
  for (const auto& common : cases) {
    std::vector<std::string> outputs;
    for (const auto& extra :
         std::vector<std::vector<std::string>>{{"-j", "1"},
                                               {"-j", "2"},
                                               {"-j", "3"},
                                               {"-j", "7"},
                                               {},
                                               {"--engine", "reference", "-j", "2"}}) {
      auto args = common;
      args.insert(args.end(), extra.begin(), extra.end());
      const Outcome r = run(dir, args);
      ASSERT_EQ(r.status, 0) << r.err;
      outputs.push_back(r.out);
    }
    for (std::size_t i = 1; i < outputs.size(); ++i)
      EXPECT_EQ(outputs[i], outputs[0]) << common[1] << " variant " << i;
  }
}

// --max-memory bounds the working set: a record whose search cannot fit on one thread is refused
// before anything is computed, with the figure (exit 3, no output); a budget that holds one record
// at a time runs the records one after another, with the table of an unbounded run.
TEST(CliTable, MaxMemoryRefusesWhatCannotFitAndSchedulesTheRest) {
  TempDir dir;
  // El Centro (1559 samples) at nsub 300: 1558 x 300 prepared points, in a budget of half its plan.
  const torvek::VerifiedMemory plan = torvek::verified_memory(1559, 300);
  const std::string half = std::to_string(std::max<std::uint64_t>(1, plan.bytes(1) >> 21));
  const Outcome refused = run(dir, {"spectrum", kElCentro.string(), "-m", "2", "--nsub", "300",
                                    "--max-memory", half, "-q", "-o", "t.csv"});
  EXPECT_EQ(refused.status, 3) << refused.err;
  const std::string figure = "needs " + std::to_string((plan.bytes(1) + (1u << 20) - 1) >> 20) +
                             " MiB (" + std::to_string(1558 * 300) +
                             " prepared points at --nsub 300, " +
                             std::to_string(plan.bytes_per_point) + " bytes each)";
  EXPECT_NE(refused.err.find(figure), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("budget of " + half + " MiB"), std::string::npos) << refused.err;
  const Outcome refused_routine =
      run(dir, {"spectrum", kElCentro.string(), "-m", "2", "--nsub", "300", "--search", "routine",
                "--max-memory", half, "-q", "-o", "t.csv"});
  EXPECT_EQ(refused_routine.status, 3) << refused_routine.err;
  EXPECT_TRUE(dir.entries().empty());
  const Outcome zero =
      run(dir, {"spectrum", kPulse.string(), "-m", "2", "--max-memory", "0", "-q"});
  EXPECT_EQ(zero.status, 1) << zero.err;
  EXPECT_NE(zero.err.find("--max-memory: 0 is not a budget of 1 MiB or more"), std::string::npos)
      << zero.err;

  // Two records at nsub 30 in a budget that holds El Centro's plan (rounded up to a MiB) but not
  // both, since the pulse's plan alone is more than a MiB (its thread's share): one at a time.
  const std::uint64_t one = torvek::verified_memory(1559, 30).bytes(1);
  const std::string one_mib = std::to_string((one + (1u << 20) - 1) >> 20);
  for (const std::string search : {"verified", "routine"}) {
    const std::vector<std::string> common = {
        "spectrum", kElCentro.string(), kPulse.string(), "-m", "2,4", "--nsub",
        "30",       "--search",         search,          "-j", "4",   "-q"};
    auto bounded = common;
    bounded.insert(bounded.end(), {"--max-memory", one_mib});
    const Outcome free_run = run(dir, common), tight = run(dir, bounded);
    ASSERT_EQ(free_run.status, 0) << free_run.err;
    ASSERT_EQ(tight.status, 0) << search << ": " << tight.err;
    EXPECT_EQ(tight.out, free_run.out) << search;
  }
}

// The records go to the searches in g: numbers read as cm/s2 are 980.665 times smaller strengths in
// g, and the verified search, which works relative to the elastic strength, gives the same spectrum
// scaled, to within its tolerance.
TEST(CliTable, UnitsGivenForAPlainFileAreConvertedToG) {
  TempDir dir;
  const Outcome g = run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-q"});
  const Outcome cm =
      run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "--units", "cm/s2", "-q"});
  ASSERT_EQ(g.status, 0);
  ASSERT_EQ(cm.status, 0);
  const Table tg = read_table(g.out), tc = read_table(cm.out);
  ASSERT_EQ(tg.rows.size(), tc.rows.size());
  for (std::size_t i = 0; i < tg.rows.size(); ++i) {
    const auto &a = tg.rows[i], &b = tc.rows[i];
    EXPECT_EQ(b.at("unit"), "m/s2");
    EXPECT_EQ(b.at("input_unit"), "cm/s2");
    EXPECT_EQ(a.at("input_unit"), "g");
    EXPECT_EQ(b.at("disp_unit"), "m");
    EXPECT_EQ(a.at("status"), b.at("status"));
    if (b.at("status") != "found" || a.at("status") != "found") continue;
    const double fy = number(b.at("cy"));
    EXPECT_EQ(number(b.at("strength")), fy * kGravity);
    EXPECT_NEAR(fy * 980.665 / number(a.at("cy")), 1.0, 0.01);
    const double omega = 2 * std::numbers::pi / torvek::recover_period(b.at("period"), true);
    EXPECT_EQ(number(b.at("cy")), fy);
    EXPECT_DOUBLE_EQ(number(b.at("dy")), fy * kGravity / (omega * omega));
  }
}

// The same record in g and in m/s2 (as a file stating nothing, read with --units) gives the same
// verified spectrum within the tolerance.
TEST(CliTable, SameRecordInGAndMetresPerSecondSquared) {
  TempDir dir;
  std::vector<double> time, accel;
  read_columns(kElCentro, time, accel);
  {
    std::ofstream out(dir.path() / "si.txt");
    out.precision(17);
    for (std::size_t i = 0; i < time.size(); ++i)
      out << time[i] << ' ' << accel[i] * kGravity << '\n';
  }
  const Outcome g = run(dir, {"spectrum", kElCentro.string(), "-m", "1,4,8", "--nsub", "2", "-q"});
  const Outcome si = run(dir, {"spectrum", (dir.path() / "si.txt").string(), "-m", "1,4,8",
                               "--nsub", "2", "--units", "m/s2", "-q"});
  ASSERT_EQ(g.status, 0) << g.err;
  ASSERT_EQ(si.status, 0) << si.err;
  const Table a = read_table(g.out), b = read_table(si.out);
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    SCOPED_TRACE(testing::Message()
                 << a.rows[i].at("ductility") << " at " << a.rows[i].at("period") << " s");
    ASSERT_EQ(a.rows[i].at("status"), b.rows[i].at("status"));
    if (a.rows[i].at("status") != "found") continue;
    EXPECT_NEAR(number(b.rows[i].at("strength")) / number(a.rows[i].at("strength")), 1.0, 0.01);
    // mu = 1 is Fe in either unit: the same row but for the last bits of the unit's round trip.
    if (number(a.rows[i].at("ductility")) == 1.0) {
      EXPECT_EQ(a.rows[i].at("R"), "1");
      EXPECT_EQ(b.rows[i].at("R"), "1");
      EXPECT_EQ(a.rows[i].at("solutions"), b.rows[i].at("solutions"));
      EXPECT_NEAR(number(b.rows[i].at("strength")) / number(a.rows[i].at("strength")), 1.0, 1e-12);
      EXPECT_NEAR(number(b.rows[i].at("achieved")), number(a.rows[i].at("achieved")), 1e-15);
    }
  }
}

TEST(CliTable, UnstatedUnitIsNotedUnlessQuiet) {
  TempDir dir;
  const Outcome loud =
      run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-o", "t.csv"});
  ASSERT_EQ(loud.status, 0);
  EXPECT_NE(loud.err.find("pulse_g.txt does not state its unit; read as g"), std::string::npos)
      << loud.err;
  // stderr is not a terminal here, so there is no progress line either.
  EXPECT_EQ(loud.err.find('\r'), std::string::npos);
  const Outcome given = run(
      dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "--units", "g", "-o", "t.csv"});
  EXPECT_EQ(given.status, 0);
  EXPECT_TRUE(given.err.empty()) << given.err;
  const Outcome quiet =
      run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-q", "-o", "t.csv"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(quiet.err.empty()) << quiet.err;
}

// Two files with one stem are told apart by their paths; a name with a comma is quoted.
TEST(CliTable, RecordNamesStayDistinctAndQuoted) {
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  fs::copy_file(kPulse, dir / "a" / "rec.txt");
  fs::copy_file(kPulse, dir / "b" / "rec.txt");
  fs::copy_file(kPulse, dir / "x,\"y\".txt");
  const Outcome r = run(
      dir, {"spectrum", "a/rec.txt", "b/rec.txt", "x,\"y\".txt", "-m", "2", "--nsub", "1", "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Table t = read_table(r.out);
  ASSERT_EQ(t.rows.size(), 3u * torvek::kPeriodCount);
  EXPECT_EQ(t.rows[0].at("record"), "a/rec.txt");
  EXPECT_EQ(t.rows[torvek::kPeriodCount].at("record"), "b/rec.txt");
  EXPECT_EQ(t.rows[2 * torvek::kPeriodCount].at("record"), "x,\"y\"");
  EXPECT_EQ(t.rows[0].at("strength"), t.rows[torvek::kPeriodCount].at("strength"));
}

// A Latin-1 file name (common on old archives) must not break the UTF-8 of JSON, SVG or PNG text.
TEST(CliTable, NamesThatAreNotUtf8StayReadableEverywhere) {
  TempDir dir;
  const std::string latin1 = "caf\xe9";
  fs::copy_file(kPulse, dir / (latin1 + ".txt"));
  for (const char* plot : {"p.svg", "p.png"}) {
    const Outcome r = run(dir, {"spectrum", latin1 + ".txt", "-m", "2", "--nsub", "1", "-q", "-o",
                                "t.json", "--plot", plot});
    ASSERT_EQ(r.status, 0) << plot << ": " << r.err;
  }
  const auto json = nlohmann::json::parse(slurp(dir / "t.json"));  // throws on bad UTF-8
  EXPECT_EQ(json["rows"][0]["record"], "caf\uFFFD");
  EXPECT_NE(slurp(dir / "p.svg").find(">caf\uFFFD<"), std::string::npos);
}

// --column, --dt and --input-format reach the reader.
TEST(CliTable, ReaderOptionsArePassedThrough) {
  TempDir dir;
  {
    // time, a decoy column, the pulse; and the pulse alone, without its time column
    std::ifstream in(kPulse);
    std::ofstream three(dir / "three.txt"), one(dir / "one.txt");
    std::string t, a;
    while (in >> t >> a) {
      three << t << " 9.5 " << a << "\n";
      one << a << "\n";
    }
  }
  const std::vector<std::string> common = {"-m", "2", "--nsub", "1", "-q"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), common.begin(), common.end());
    return run(dir, args);
  };
  const Outcome pulse = with({"spectrum", kPulse.string()});
  const Outcome second = with({"spectrum", "three.txt", "--column", "2"});
  ASSERT_EQ(pulse.status, 0) << pulse.err;
  ASSERT_EQ(second.status, 0) << second.err;
  const Table a = read_table(pulse.out), b = read_table(second.out);
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (std::size_t i = 0; i < a.rows.size(); ++i)
    EXPECT_EQ(a.rows[i].at("strength"), b.rows[i].at("strength"));

  const Outcome past = with({"spectrum", "three.txt", "--column", "3"});
  EXPECT_EQ(past.status, 3);
  EXPECT_NE(past.err.find("three.txt:1: "), std::string::npos) << past.err;

  const Outcome sampled = with({"spectrum", "one.txt", "--dt", "0.01"});
  EXPECT_EQ(sampled.status, 0) << sampled.err;
  EXPECT_EQ(read_table(sampled.out).rows.size(), static_cast<std::size_t>(torvek::kPeriodCount));
  const Outcome no_dt = with({"spectrum", "one.txt"});
  EXPECT_EQ(no_dt.status, 3);
  EXPECT_NE(no_dt.err.find("one.txt:1: "), std::string::npos) << no_dt.err;

  const Outcome forced = with({"spectrum", kPulse.string(), "--input-format", "peer"});
  EXPECT_EQ(forced.status, 3);
  EXPECT_NE(forced.err.find(kPulse.string()), std::string::npos) << forced.err;
}

// --- Bad records in a batch ------------------------------------------------------------------

TEST(CliBatch, BadFilesAreReportedAndTheOthersComplete) {
  TempDir dir;
  const fs::path bad = kData / "bad_line5.txt";
  const Outcome r = run(dir, {"spectrum", bad.string(), kPulse.string(), "missing.txt", "-m", "2",
                              "--nsub", "1", "-q", "-o", "t.csv", "--plot", "p.svg"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(bad.string() + ":5: "), std::string::npos) << r.err;  // file, line, problem
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos) << r.err;
  const Table t = read_table(slurp(dir / "t.csv"));
  ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(torvek::kPeriodCount));
  EXPECT_EQ(t.rows.front().at("record"), "pulse_g");
  EXPECT_EQ(count(slurp(dir / "p.svg"), "<g class=\"curve\""), 1u);

  // The JSON form names what was left out.
  const Outcome j = run(dir, {"spectrum", bad.string(), kPulse.string(), "missing.txt", "-m", "2",
                              "--nsub", "1", "-q", "-o", "t.json"});
  EXPECT_EQ(j.status, 2) << j.err;
  const auto json = nlohmann::json::parse(slurp(dir / "t.json"));
  ASSERT_EQ(json["unread"].size(), 2u);
  EXPECT_EQ(json["unread"][0]["path"], bad.string());
  EXPECT_EQ(json["unread"][1]["path"], "missing.txt");
  EXPECT_EQ(json["records"].size(), 1u);
  EXPECT_EQ(json["rows"].size(), static_cast<std::size_t>(torvek::kPeriodCount));
}

TEST(CliBatch, NoReadableRecordWritesNothingAndKeepsAnOldOutput) {
  TempDir dir;
  { std::ofstream(dir / "t.csv") << "previous results\n"; }
  const Outcome r = run(dir, {"spectrum", (kData / "bad_line5.txt").string(), "missing.txt", "-m",
                              "2", "-o", "t.csv", "--plot", "p.png"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(dir / "t.csv"), "previous results\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.csv"});  // no plot, no temporary file
}

// --- Output files ----------------------------------------------------------------------------

TEST(CliOutput, UnwritableTargetFailsBeforeTheWorkAndLeavesNothing) {
  TempDir dir;
  const Outcome r = run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-o", "t.csv",
                              "--plot", "no/such/dir/p.svg"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.err.find("no/such/dir/p.svg"), std::string::npos) << r.err;
  EXPECT_TRUE(dir.entries().empty());

  fs::create_directories(dir / "t.csv");  // a directory where the table should go
  const Outcome d =
      run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-o", "t.csv"});
  EXPECT_EQ(d.status, 4) << d.err;
  EXPECT_NE(d.err.find("t.csv: is a directory"), std::string::npos) << d.err;
}

// An interrupted run leaves neither its output nor its temporary files behind.
TEST(CliOutput, InterruptedRunLeavesNoFile) {
  TempDir dir;
  const fs::path out = dir / ".run-stdout", err = dir / ".run-stderr";
  // El Centro at 200 sub-steps on one thread takes minutes: it is still computing when stopped.
  const pid_t pid = spawn({"spectrum", kElCentro.string(), "-m", "1,2,4,8", "--nsub", "200", "-j",
                           "1", "-q", "-o", "t.csv", "--plot", "p.svg"},
                          out, err, dir.path());
  // The temporary files are made before the work starts; wait until both are there.
  for (int i = 0; i < 500 && dir.entries().size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(dir.entries().size(), 2u);
  ::kill(pid, SIGTERM);
  const Outcome r = finish(pid, out, err);
  EXPECT_EQ(r.signal, SIGTERM) << r.err;
  EXPECT_TRUE(dir.entries().empty()) << testing::PrintToString(dir.entries());
}

TEST(CliOutput, FileModeFollowsTheUmask) {
  TempDir dir;
  ASSERT_EQ(
      run(dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-q", "-o", "t.csv"}).status,
      0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const auto perms = fs::status(dir / "t.csv").permissions();
  EXPECT_EQ(static_cast<mode_t>(perms) & 0777, 0666 & ~mask);
}

// At a terminal a long run keeps a progress line on stderr, and erases it at the end; -q keeps the
// terminal silent.
TEST(CliOutput, ProgressLineAtATerminalOnly) {
  TempDir dir;
  // The reference engine at 15 sub-steps takes seconds on El Centro, well past the half
  // second before which no progress is drawn.
  auto at_terminal = [&](std::vector<std::string> extra) {
    std::vector<std::string> storage = {kProgram.string(),
                                        "spectrum",
                                        kElCentro.string(),
                                        "-m",
                                        "1",
                                        "--nsub",
                                        "15",
                                        "--engine",
                                        "reference",
                                        "-j",
                                        "1",
                                        "--units",
                                        "g",
                                        "-o",
                                        (dir / "t.csv").string()};
    storage.insert(storage.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    std::string seen;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
      seen.append(buf, static_cast<std::size_t>(n));
    ::close(master);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << seen;
    return seen;
  };
  const std::string loud = at_terminal({});
  EXPECT_NE(loud.find("\rtorvek: 0/1 spectra, "), std::string::npos) << loud;
  EXPECT_EQ(loud.substr(loud.size() - 4), "\r\x1b[K") << loud;
  EXPECT_EQ(read_table(slurp(dir / "t.csv")).rows.size(),
            static_cast<std::size_t>(torvek::kPeriodCount));
  EXPECT_EQ(at_terminal({"-q"}), "");
}

// --- Plots -----------------------------------------------------------------------------------

struct SvgCurve {
  std::map<std::string, std::string> attributes;
  std::size_t subpaths = 0;
  std::size_t dots = 0;
};

std::vector<SvgCurve> svg_curves(const std::string& svg) {
  std::vector<SvgCurve> curves;
  const std::regex group(R"(<g class="curve"([^>]*)>([\s\S]*?)</g>)");
  const std::regex attribute(R"re(([\w-]+)="([^"]*)")re");
  const std::regex path_d(R"re(<path d="([^"]*)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), group); it != std::sregex_iterator();
       ++it) {
    SvgCurve c;
    const std::string attrs = (*it)[1], body = (*it)[2];
    for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attribute);
         a != std::sregex_iterator(); ++a) {
      c.attributes[(*a)[1]] = (*a)[2];
    }
    for (auto p = std::sregex_iterator(body.begin(), body.end(), path_d);
         p != std::sregex_iterator(); ++p) {
      c.subpaths += count((*p)[1], "M");
    }
    c.dots = count(body, "<circle");
    curves.push_back(std::move(c));
  }
  return curves;
}

// One curve per damping and ductility, named in the legend, with one drawn piece per run of found
// periods: the abandoned periods are gaps in the drawing, as they are in the table.
TEST(CliPlot, SvgHasACurvePerSpectrumWithGapsWhereTheTableHasThem) {
  TempDir dir;
  const Outcome r = run(dir, {"spectrum", kPulse.string(), "-m", "1,2,4,8", "-z", "0.02,0.05",
                              "--nsub", "1", "-q", "-o", "t.csv", "--plot", "p.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = slurp(dir / "p.svg");
  const Table t = read_table(slurp(dir / "t.csv"));

  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"(class="x-label">([^<]*)<)")));
  EXPECT_EQ(m[1], "Period T (s)");
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"(class="y-label">([^<]*)<)")));
  EXPECT_NE(m[1].str().find("Cy = Fy / (m·g)"), std::string::npos);
  ASSERT_TRUE(std::regex_search(svg, m, std::regex(R"(class="legend-title">([^<]*)<)")));
  EXPECT_EQ(m[1], "pulse_g");
  EXPECT_EQ(count(svg, "class=\"legend-entry\""), 8u);
  EXPECT_NE(svg.find("ξ = 2 %, μ = 8"), std::string::npos);

  // Runs of consecutive found periods per (damping, ductility), from the table.
  std::map<std::pair<std::string, std::string>, std::size_t> runs;
  std::map<std::pair<std::string, std::string>, bool> in_run;
  for (const auto& row : t.rows) {
    const auto key = std::make_pair(row.at("damping"), row.at("ductility"));
    const bool found = row.at("status") == "found";
    if (found && !in_run[key]) ++runs[key];
    in_run[key] = found;
  }
  const auto curves = svg_curves(svg);
  ASSERT_EQ(curves.size(), 8u);
  std::size_t gapped = 0;
  for (const auto& c : curves) {
    const auto key =
        std::make_pair(c.attributes.at("data-damping"), c.attributes.at("data-ductility"));
    SCOPED_TRACE(key.first + " " + key.second);
    EXPECT_EQ(c.attributes.at("data-record"), "pulse_g");
    EXPECT_EQ(c.subpaths + c.dots, runs[key]);
    gapped += runs[key] > 1;
  }
  EXPECT_GT(gapped, 0u) << "the fixture no longer has a curve with a gap";
}

TEST(CliPlot, SeveralRecordsAreNamedInTheLegend) {
  TempDir dir;
  const Outcome r = run(dir, {"spectrum", kPulse.string(), kElCentro.string(), "-m", "2", "--nsub",
                              "1", "-q", "-o", "t.csv", "--plot", "p.svg"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = slurp(dir / "p.svg");
  // Each record's name heads its own curves.
  std::vector<std::string> lines;
  const std::regex legend_text(R"re(class="(legend-title|legend-label)">([^<]*)<)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), legend_text);
       it != std::sregex_iterator(); ++it) {
    lines.push_back((*it)[2]);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"pulse_g", "ξ = 5 %, μ = 2", "elcentro1940_ns_dt002",
                                             "ξ = 5 %, μ = 2"}));
  const auto curves = svg_curves(svg);
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[1].attributes.at("data-record"), "elcentro1940_ns_dt002");
}

TEST(CliPlot, PngIsAPngOfTheExpectedSize) {
  TempDir dir;
  const Outcome r = run(dir, {"spectrum", kPulse.string(), "-m", "1,4", "--nsub", "1", "-q", "-o",
                              "t.csv", "--plot", "p.PNG"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = slurp(dir / "p.PNG");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 1500u);
  EXPECT_EQ(be32(20), 930u);
}

// The PNG library is loaded only for a PNG. With a broken libcairo.so.2 first on the loader's path,
// a program linked to it would not start at all; this one writes its tables and SVG plots, and
// refuses a PNG plot before any work, saying why and leaving no file behind.
TEST(CliPlot, ThePngLibraryIsLoadedOnlyForAPng) {
  TempDir dir;
  fs::create_directory(dir / "libs");
  std::ofstream(dir / "libs" / "libcairo.so.2").close();  // empty: "file too short" to the loader
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string file;  // written on success
  };
  const std::string rec = kPulse.string();
  const std::vector<Case> cases = {
      {{"--version"}, 0, ""},
      {{"spectrum", rec, "-m", "2", "--nsub", "1", "-q", "-o", "t.csv", "--plot", "p.svg"},
       0,
       "p.svg"},
      {{"elastic", rec, "-q", "-o", "e.csv", "--plot", "e.svg"}, 0, "e.svg"},
      {{"spectrum", rec, "-m", "2", "--nsub", "1", "-q", "-o", "t2.csv", "--plot", "p.png"}, 4, ""},
      {{"elastic", rec, "-q", "-o", "e2.csv", "--plot", "e.png"}, 4, ""},
      {{"response", rec, "--period", "1", "--R", "2", "-q", "-o", "h.csv", "--plot", "h.png"},
       4,
       ""},
  };
  const char* saved = std::getenv("LD_LIBRARY_PATH");
  const std::string kept = saved != nullptr ? saved : "";
  ::setenv("LD_LIBRARY_PATH", (dir / "libs").c_str(), 1);
  std::vector<Outcome> outcomes;
  for (const Case& c : cases) outcomes.push_back(run(dir, c.args));
  if (saved != nullptr) {
    ::setenv("LD_LIBRARY_PATH", kept.c_str(), 1);
  } else {
    ::unsetenv("LD_LIBRARY_PATH");
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Outcome& r = outcomes[i];
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      if (!c.file.empty()) {
        EXPECT_TRUE(fs::exists(dir / c.file));
      }
    } else {
      EXPECT_NE(r.err.find(c.args.back() + ": PNG plots are drawn with cairo"), std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("libcairo.so.2"), std::string::npos) << r.err;
    }
  }
  // Only what the successful runs wrote: nothing of the refused ones, not even their tables.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"e.csv", "e.svg", "libs", "p.svg", "t.csv"}));
}

// --- Strict values and records that cannot be computed --------------------------------------

// Blanks around a list item are read the same on either side, and the same as none.
TEST(CliStrictValues, BlanksAroundAnItemDoNotMatter) {
  TempDir dir;
  const Outcome plain = run(dir, {"spectrum", kPulse.string(), "-m", "2,4", "--nsub", "1", "-q"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* form : {" 2,4", "2 ,4 ", "2, 4", "\t2,4\t"}) {
    const Outcome r = run(dir, {"spectrum", kPulse.string(), "-m", form, "--nsub", " 1 ", "-q"});
    EXPECT_EQ(r.status, 0) << "'" << form << "': " << r.err;
    EXPECT_EQ(r.out, plain.out) << "'" << form << "'";
  }
}

struct BadRecord {
  const char* name;
  const char* content;
  std::vector<std::string> extra;  // options
  const char* message;
};

void PrintTo(const BadRecord& c, std::ostream* os) { *os << c.name; }

class CliRefusedRecord : public testing::TestWithParam<BadRecord> {};

// Each used to run and report periods found or abandoned in silence.
TEST_P(CliRefusedRecord, IsReportedWithItsFileAndNothingIsWritten) {
  TempDir dir;
  { std::ofstream(dir / "rec.txt") << GetParam().content; }
  std::vector<std::string> args = {"spectrum", "rec.txt", "-m", "2",    "--nsub",
                                   "1",        "-q",      "-o", "t.csv"};
  args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
  const Outcome r = run(dir, args);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("torvek: rec.txt: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"rec.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Records, CliRefusedRecord,
    testing::Values(
        BadRecord{"no_motion", "0 0\n0.01 0\n0.02 0\n0.03 0\n", {}, "every acceleration is zero"},
        BadRecord{"one_sample", "0 0.1\n", {}, "at least two samples"},
        BadRecord{"tiny_interval",
                  "0.1\n0.2\n-0.1\n",
                  {"--dt", "1e-300"},
                  "sample interval before sample 2 is 1e-300 s"},
        BadRecord{"huge_interval",
                  "0.1\n0.2\n-0.1\n",
                  {"--dt", "1e300"},
                  "sample interval before sample 2 is 1e+300 s"},
        BadRecord{"tiny_interval_in_the_time_column",
                  "0 0.1\n1e-300 0.2\n2e-300 0.1\n",
                  {},
                  "sample interval"}),
    [](const testing::TestParamInfo<BadRecord>& info) { return std::string(info.param.name); });

// --- A standard error that cannot be written ------------------------------------------------

// Runs the program with stderr on `err_path` (opened for writing only, never read back) and returns
// the exit status, or -signal.
int run_with_stderr(const TempDir& dir, const std::vector<std::string>& args, int err_fd) {
  std::vector<std::string> storage = {kProgram.string()};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open((dir / ".run-stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(err_fd, 2);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
}

// The unit note on stderr used to throw from fmt::print and abort the run (status 134) before
// any table was written. Now the table is written and the status is the work's own.
TEST(CliStderr, AFullStderrLosesTheNotesButNotTheTable) {
  TempDir dir;
  // A device node of our own with the numbers of the system's "full" device (writes fail with
  // ENOSPC).
  const fs::path full = dir / "full";
  if (::mknod(full.c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0)
    GTEST_SKIP() << std::strerror(errno);
  const int err = ::open(full.c_str(), O_WRONLY);
  ASSERT_GE(err, 0);
  const int status = run_with_stderr(
      dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-o", "t.csv"}, err);
  ::close(err);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_table(slurp(dir / "t.csv")).rows.size(), torvek::kPeriodCount);
  // A run that fails still reports its own status: 3, no record could be read.
  const int e2 = ::open(full.c_str(), O_WRONLY);
  EXPECT_EQ(run_with_stderr(dir, {"spectrum", "missing.txt", "-m", "2", "-o", "u.csv"}, e2), 3);
  ::close(e2);
}

TEST(CliStderr, AClosedPipeOnStderrDoesNotEndTheRun) {
  TempDir dir;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody will ever read: a write gets EPIPE (and SIGPIPE, unless handled)
  const int status = run_with_stderr(
      dir, {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1", "-o", "t.csv"}, fds[1]);
  ::close(fds[1]);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_table(slurp(dir / "t.csv")).rows.size(), torvek::kPeriodCount);
}

TEST(CliInput, AFifoWithoutAWriterIsGivenUpAfterTheWait) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const Outcome r = run(dir, {"spectrum", "pipe", "-m", "2", "--input-wait", "0.2", "-o", "t.csv"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("pipe: FIFO gave no data for 0.2 s (no program is writing to it)"),
            std::string::npos)
      << r.err;
}

TEST(CliInput, TheInputSizeLimitIsAnOption) {
  TempDir dir;
  {
    std::ofstream big(dir / "big.txt");
    for (int i = 0; i < 150000; ++i)
      big << i * 0.01 << ' ' << (i % 7) * 0.01 << '\n';  // over 1 MiB
  }
  ASSERT_GT(fs::file_size(dir / "big.txt"), 1u << 20);
  const Outcome refused =
      run(dir, {"spectrum", "big.txt", "-m", "2", "--nsub", "1", "--max-input-size", "1", "-q"});
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.err.find("big.txt: larger than the input size limit of 1 MiB"),
            std::string::npos)
      << refused.err;
}

// --- What the output name already is --------------------------------------------------------

const std::vector<std::string> kQuickRun = {"spectrum", kPulse.string(), "-m", "2", "--nsub", "1",
                                            "-q"};

std::vector<std::string> quick_run(std::initializer_list<std::string> more) {
  std::vector<std::string> args = kQuickRun;
  args.insert(args.end(), more);
  return args;
}

// The table the quick run writes to standard output, to compare files with.
std::string quick_table() {
  static const std::string table = [] {
    TempDir dir;
    return run(dir, kQuickRun).out;
  }();
  return table;
}

struct stat stat_of(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
  return info;
}

// A symbolic link used to be replaced by a regular file.
TEST(CliOutputTarget, ASymbolicLinkIsFollowedAndTheFileItNamesKeepsItsModeAndOwner) {
  TempDir dir;
  fs::create_directory(dir / "real");
  { std::ofstream(dir / "real" / "t.csv") << "old\n"; }
  ::chmod((dir / "real" / "t.csv").c_str(), 0604);
  ASSERT_EQ(::chown((dir / "real" / "t.csv").c_str(), 1234, 5678), 0) << "the tests run as root";
  fs::create_symlink("real/t.csv", dir / "hop.csv");
  fs::create_symlink(dir / "hop.csv", dir / "link.csv");  // a chain: absolute, then relative
  const Outcome r = run(dir, quick_run({"-o", "link.csv"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
  EXPECT_TRUE(fs::is_symlink(dir / "hop.csv"));
  EXPECT_EQ(slurp(dir / "real" / "t.csv"), quick_table());
  const struct stat info = stat_of(dir / "real" / "t.csv");
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(info.st_uid, 1234u);
  EXPECT_EQ(info.st_gid, 5678u);
  EXPECT_EQ(fs::directory_iterator(dir / "real")->path().filename(), "t.csv");  // no temporary left
}

TEST(CliOutputTarget, ADanglingLinkCreatesTheFileItNames) {
  TempDir dir;
  fs::create_symlink("made.csv", dir / "link.csv");
  ASSERT_EQ(run(dir, quick_run({"-o", "link.csv", "--plot", "p.svg"})).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
  EXPECT_EQ(slurp(dir / "made.csv"), quick_table());
}

// A hard link used to be split: the other name kept the old content.
TEST(CliOutputTarget, AHardLinkedFileIsWrittenThroughForEveryName) {
  TempDir dir;
  { std::ofstream(dir / "t.csv") << "old\n"; }
  ::chmod((dir / "t.csv").c_str(), 0640);
  fs::create_hard_link(dir / "t.csv", dir / "other.csv");
  const ino_t inode = stat_of(dir / "t.csv").st_ino;
  ASSERT_EQ(run(dir, quick_run({"-o", "t.csv"})).status, 0);
  EXPECT_EQ(stat_of(dir / "t.csv").st_ino, inode);
  EXPECT_EQ(stat_of(dir / "t.csv").st_nlink, 2u);
  EXPECT_EQ(stat_of(dir / "t.csv").st_mode & 07777, 0640u);
  EXPECT_EQ(slurp(dir / "other.csv"), quick_table());
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"other.csv", "t.csv"}));
}

TEST(CliOutputTarget, AReplacedFileKeepsItsPermissions) {
  TempDir dir;
  { std::ofstream(dir / "t.csv") << "old\n"; }
  ::chmod((dir / "t.csv").c_str(), 0751);
  ASSERT_EQ(run(dir, quick_run({"-o", "t.csv"})).status, 0);
  EXPECT_EQ(stat_of(dir / "t.csv").st_mode & 07777, 0751u);
  EXPECT_EQ(slurp(dir / "t.csv"), quick_table());
}

// A FIFO used to be replaced by a regular file while its reader waited forever.
TEST(CliOutputTarget, AFifoIsWrittenAsAStreamAndStaysAFifo) {
  TempDir dir;
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    received = ss.str();
  });
  const Outcome r = run(dir, quick_run({"-o", "pipe", "--format", "csv"}));
  // Should the run have failed before opening the FIFO, a writer of our own releases the reader.
  if (const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); w >= 0) ::close(w);
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(received, quick_table());
  EXPECT_TRUE(S_ISFIFO(stat_of(fifo).st_mode));
}

// Device nodes of our own, with the numbers of the system's null (1, 3) and full (1, 7) devices:
// run as root, the old code renamed a regular file over them.
struct DeviceCase {
  const char* name;
  unsigned minor;
  int status;
  const char* message;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class CliOutputDevice : public testing::TestWithParam<DeviceCase> {};

TEST_P(CliOutputDevice, IsWrittenDirectlyAndStaysADevice) {
  TempDir dir;
  const fs::path node = dir / "dev";
  if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, GetParam().minor)) != 0)
    GTEST_SKIP() << std::strerror(errno);
  for (const char* option : {"-o", "--plot"}) {
    const std::vector<std::string> args = std::string(option) == "-o"
                                              ? quick_run({"-o", "dev", "--format", "csv"})
                                              : quick_run({"-o", "t.csv", "--plot", "dev.svg"});
    if (std::string(option) == "--plot")
      fs::create_symlink("dev", dir / "dev.svg");  // a link to the device
    const Outcome r = run(dir, args);
    EXPECT_EQ(r.status, GetParam().status) << option << ": " << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << option << ": " << r.err;
    const struct stat info = stat_of(node);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << option;
    EXPECT_EQ(info.st_rdev, ::makedev(1, GetParam().minor)) << option;
  }
  for (const std::string& e : dir.entries()) EXPECT_EQ(e.find(".tmp-"), std::string::npos) << e;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CliOutputDevice,
    testing::Values(DeviceCase{"null", 3, 0, ""},
                    DeviceCase{"full", 7, 4, "write failed: No space left on device"}),
    [](const testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// --- A full disk, signals and the temporary files ----------------------------------------------

// A small tmpfs of the test's own, mounted in its scratch directory (root only), so that a full
// disk can be made on purpose without touching any other file system.
class SmallDisk {
 public:
  explicit SmallDisk(const TempDir& dir) : path_(dir / "disk") {
    fs::create_directory(path_);
    if (::geteuid() != 0) {
      reason_ = "mounting a tmpfs needs root";
    } else if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=2m") != 0) {
      reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  const fs::path& path() const { return path_; }
  // Fills the disk but for `bytes` (rounded up to whole pages) with a file of its own.
  void leave_free(std::uintmax_t bytes) {
    struct statvfs info {};
    ASSERT_EQ(::statvfs(path_.c_str(), &info), 0);
    const std::uintmax_t keep = (bytes + info.f_bsize - 1) / info.f_bsize;
    ASSERT_GT(info.f_bavail, keep);
    const int fd = ::open((path_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>((info.f_bavail - keep) * info.f_bsize)),
              0);
    ::close(fd);
  }

 private:
  fs::path path_;
  bool mounted_ = false;
  std::string reason_;
};

// Writing through a hard link used to truncate the file first: on a disk with room for the
// finished temporary file but not for a second copy, both names were left with a cut-off table.
TEST(CliFullDisk, AHardLinkedFileKeepsItsOldContentWhenTheNewOneHasNoRoom) {
  TempDir dir;
  SmallDisk disk(dir);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  // Enough periods that the table spans several pages.
  const std::vector<std::string> args =
      quick_run({"--periods", "log:0.05:3:300", "-o", "disk/t.csv"});
  std::vector<std::string> to_stdout(args.begin(), args.end() - 2);
  const std::string table = run(dir, to_stdout).out;
  ASSERT_GT(table.size(), 3 * 4096u);
  { std::ofstream(disk.path() / "t.csv") << "old\n"; }
  fs::create_hard_link(disk.path() / "t.csv", disk.path() / "b.csv");
  disk.leave_free(table.size());  // the temporary file fits, a second copy does not

  const Outcome r = run(dir, args);
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.err.find("the old content is kept"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(disk.path() / "t.csv"), "old\n");
  EXPECT_EQ(slurp(disk.path() / "b.csv"), "old\n");
  for (const auto& e : fs::directory_iterator(disk.path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();

  // With room for both, the new table reaches both names.
  fs::remove(disk.path() / "filler");
  ASSERT_EQ(run(dir, args).status, 0);
  EXPECT_EQ(slurp(disk.path() / "b.csv"), table);
}

// The run that is stopped in these tests: El Centro at 200 sub-steps on one thread takes
// minutes, so it is still computing when the signal comes.
const std::vector<std::string> kLongRun = {
    "spectrum", kElCentro.string(), "-m", "1,2,4,8", "--nsub", "200", "-j", "1", "-q"};

std::vector<std::string> long_run(std::initializer_list<std::string> more) {
  std::vector<std::string> args = kLongRun;
  args.insert(args.end(), more);
  return args;
}

// Waits until the run has made its temporary files (before its work starts).
void wait_for_entries(const TempDir& dir, std::size_t count) {
  for (int i = 0; i < 500 && dir.entries().size() < count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(dir.entries().size(), count) << testing::PrintToString(dir.entries());
}

void no_core_file() {
  const struct rlimit none { 0, 0 };
  ::setrlimit(RLIMIT_CORE, &none);
}

// Only SIGINT, SIGTERM and SIGHUP used to remove the temporary files; every other signal that
// ends a process left them behind.
class CliEndingSignal : public testing::TestWithParam<int> {};

TEST_P(CliEndingSignal, RemovesTheTemporaryFilesAndEndsTheRunByThatSignal) {
  TempDir dir;
  const fs::path out = dir / ".run-stdout", err = dir / ".run-stderr";
  const pid_t pid =
      spawn(long_run({"-o", "t.csv", "--plot", "p.svg"}), out, err, dir.path(), no_core_file);
  wait_for_entries(dir, 2);
  ::kill(pid, GetParam());
  const Outcome r = finish(pid, out, err);
  EXPECT_EQ(r.signal, GetParam()) << r.err;
  EXPECT_TRUE(dir.entries().empty()) << testing::PrintToString(dir.entries());
}

INSTANTIATE_TEST_SUITE_P(Signals, CliEndingSignal,
                         testing::Values(SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
                                         SIGALRM, SIGPIPE, SIGXCPU, SIGVTALRM, SIGPROF),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

void limit_file_size() {
  const struct rlimit small { 8192, 8192 };
  ::setrlimit(RLIMIT_FSIZE, &small);
}

// A file size limit (ulimit -f) used to kill the run by SIGXFSZ, its temporary file left half
// written.
TEST(CliOutput, AFileSizeLimitIsAnOutputErrorThatLeavesNothing) {
  TempDir dir;
  { std::ofstream(dir / "t.csv") << "old\n"; }
  const fs::path out = dir / ".run-stdout", err = dir / ".run-stderr";
  const pid_t pid = spawn(quick_run({"--periods", "log:0.05:3:300", "-o", "t.csv"}), out, err,
                          dir.path(), limit_file_size);
  const Outcome r = finish(pid, out, err);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.err.find("t.csv: write failed: File too large"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(dir / "t.csv"), "old\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.csv"});
}

// kill -9 cannot be caught, so its temporary file stays; the next run writing the same output
// used to leave it there for ever. A file whose run is alive (it holds the file's lock) and the
// files of other outputs are not the run's to remove.
TEST(CliOutput, TheNextRunRemovesTheTemporaryFileOfAKilledRun) {
  TempDir dir;
  const fs::path out = dir / ".run-stdout", err = dir / ".run-stderr";
  const pid_t pid = spawn(long_run({"-o", "t.csv"}), out, err, dir.path(), no_core_file);
  wait_for_entries(dir, 1);
  ::kill(pid, SIGKILL);
  finish(pid, out, err);
  const std::string stale = dir.entries().at(0);
  EXPECT_EQ(stale.rfind(".t.csv.tmp-torvek-" + std::to_string(pid) + "-", 0), 0u) << stale;

  const std::string live = ".t.csv.tmp-torvek-1-abcdef", other = ".p.svg.tmp-torvek-1-abcdef";
  const int held = ::open((dir / live).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  { std::ofstream(dir / other) << "partial"; }

  EXPECT_EQ(run(dir, quick_run({"-o", "t.csv"})).status, 0);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{other, live, "t.csv"}));
  ::close(held);
}

// Two runs writing the same table and plot: each installs both files under a lock on their
// directory, so a run that holds it keeps the other's files from appearing in between.
TEST(CliOutputTarget, FilesAreInstalledTogetherUnderALockOnTheirDirectory) {
  TempDir dir;
  const int lock =
      ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // not the child's
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const fs::path out = dir / ".run-stdout", err = dir / ".run-stderr";
  const pid_t pid = spawn(quick_run({"-o", "t.csv", "--plot", "p.svg"}), out, err, dir.path());
  std::this_thread::sleep_for(
      std::chrono::milliseconds(1500));  // the run itself takes a fraction of that
  EXPECT_FALSE(fs::exists(dir / "t.csv"));
  EXPECT_FALSE(fs::exists(dir / "p.svg"));
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the run did not wait for the lock";
  ::close(lock);
  const Outcome r = finish(pid, out, err);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir / "t.csv"), quick_table());
  EXPECT_TRUE(fs::exists(dir / "p.svg"));
}

// The table used to be installed before the plot was known to fit: a plot that could not be
// written (exit 4, "nothing was left behind") came after the table had been replaced.
TEST(CliFullDisk, TheTableAndThePlotAreInstalledTogetherOrNotAtAll) {
  TempDir dir;
  SmallDisk disk(dir);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  const std::vector<std::string> args =
      quick_run({"--periods", "log:0.05:3:1000", "-o", "disk/t.csv", "--plot", "disk/p.svg"});
  ASSERT_EQ(run(dir, args).status, 0);
  auto pages = [](std::uintmax_t bytes) { return (bytes + 4095) / 4096 * 4096; };
  const std::uintmax_t needed =
      pages(fs::file_size(disk.path() / "t.csv")) + pages(fs::file_size(disk.path() / "p.svg"));
  ASSERT_GT(fs::file_size(disk.path() / "p.svg"), 4 * 4096u);
  { std::ofstream(disk.path() / "t.csv") << "old table\n"; }
  { std::ofstream(disk.path() / "p.svg") << "old plot\n"; }
  // The plot is written through its hard link: its copy needs room the disk does not have.
  fs::create_hard_link(disk.path() / "p.svg", disk.path() / "q.svg");
  disk.leave_free(needed);  // both temporary files fit

  const Outcome r = run(dir, args);
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.err.find("p.svg: no room for the new content"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("no output was installed"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(disk.path() / "t.csv"), "old table\n");
  EXPECT_EQ(slurp(disk.path() / "p.svg"), "old plot\n");
}

// A file that cannot be put in place after another was: the other is put back as it was.
TEST(CliOutputTarget, AFailureWhileInstallingPutsTheOtherFileBack) {
  TempDir dir;
  { std::ofstream(dir / "t.csv") << "old table\n"; }
  { std::ofstream(dir / "p.svg") << "old plot\n"; }
  const int lock = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const fs::path out = dir / ".run-stdout", err = dir / ".run-stderr";
  const pid_t pid = spawn(quick_run({"-o", "t.csv", "--plot", "p.svg"}), out, err, dir.path());
  // The run finishes its work and waits for the lock to install its files; meanwhile the plot's
  // name becomes a directory, which no file can be renamed over.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  fs::remove(dir / "p.svg");
  fs::create_directory(dir / "p.svg");
  { std::ofstream(dir / "p.svg" / "inside") << "x"; }
  ::close(lock);
  const Outcome r = finish(pid, out, err);
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(r.err.find("p.svg: is a directory (no output was installed)"), std::string::npos)
      << r.err;
  EXPECT_EQ(slurp(dir / "t.csv"), "old table\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"p.svg", "t.csv"}));
}

// torvek response: the history table, its units and its energy account, and the usage errors.
TEST(CliResponse, HistoryTableInLengthUnitsWithAClosingEnergyBalance) {
  TempDir dir;
  const Outcome g = run(
      dir, {"response", kElCentro.string(), "--period", "0.5", "--R", "4", "-q", "-o", "g.csv"});
  ASSERT_EQ(g.status, 0) << g.err;
  EXPECT_TRUE(g.err.empty()) << g.err;
  // The same numbers read as m/s2: the table is in m/s2 and m whatever the record's unit, so
  // accelerations, forces and lengths are g times smaller, energies g^2.
  const Outcome m = run(dir, {"response", kElCentro.string(), "--period", "0.5", "--R", "4",
                              "--units", "m/s2", "-q", "-o", "m.csv"});
  ASSERT_EQ(m.status, 0) << m.err;
  const Table tg = read_table(slurp(dir / "g.csv"));
  const Table tm = read_table(slurp(dir / "m.csv"));
  EXPECT_EQ(tg.header,
            (std::vector<std::string>{"time", "ground_acceleration", "displacement", "velocity",
                                      "absolute_acceleration", "spring_force",
                                      "plastic_displacement", "input_energy", "kinetic_energy",
                                      "damping_energy", "hysteretic_energy", "strain_energy",
                                      "unit", "disp_unit", "input_unit"}));
  EXPECT_EQ(tg.rows.front().at("unit"), "m/s2");
  EXPECT_EQ(tg.rows.front().at("disp_unit"), "m");
  EXPECT_EQ(tg.rows.front().at("input_unit"), "g");
  EXPECT_EQ(tm.rows.back().at("unit"), "m/s2");
  EXPECT_EQ(tm.rows.back().at("input_unit"), "m/s2");
  // nsub 10 on 1559 samples at 0.02 s: the prepared record starts one sub-step in.
  ASSERT_EQ(tg.rows.size(), 15580u);
  EXPECT_EQ(tg.rows.front().at("time"), "0.002");
  ASSERT_EQ(tm.rows.size(), tg.rows.size());
  double peak_input = 0, worst_gap = 0, peak_u = 0;
  for (const auto& row : tg.rows)
    peak_u = std::max(peak_u, std::fabs(number(row.at("displacement"))));
  for (std::size_t i = 0; i < tg.rows.size(); i += 97) {
    const auto& a = tg.rows[i];
    const auto& b = tm.rows[i];
    for (const char* column : {"ground_acceleration", "spring_force"}) {
      if (number(b.at(column)) != 0.0)
        EXPECT_NEAR(number(a.at(column)) / number(b.at(column)), kGravity, 1e-9) << column;
    }
    if (number(b.at("displacement")) != 0.0) {
      EXPECT_NEAR(number(a.at("displacement")) / number(b.at("displacement")), kGravity, 1e-9);
    }
    if (number(b.at("input_energy")) != 0.0) {
      EXPECT_NEAR(number(a.at("input_energy")) / number(b.at("input_energy")), kGravity * kGravity,
                  1e-8);
    }
    const double input = number(a.at("input_energy"));
    const double held = number(a.at("kinetic_energy")) + number(a.at("damping_energy")) +
                        number(a.at("hysteretic_energy")) + number(a.at("strain_energy"));
    peak_input = std::max(peak_input, std::fabs(input));
    worst_gap = std::max(worst_gap, std::fabs(input - held));
    // Absolute acceleration is the relative one plus the ground's; the spring force is k (u - up).
    const double k = std::pow(2 * std::numbers::pi / 0.5, 2);
    EXPECT_NEAR(number(a.at("spring_force")),
                k * (number(a.at("displacement")) - number(a.at("plastic_displacement"))), 1e-6);
  }
  EXPECT_LT(worst_gap, 1e-3 * peak_input);
  // Chopra's elastoplastic example at fy = fo / 4: a peak of about 1.75 in (0.0445 m).
  EXPECT_NEAR(peak_u, 0.0445, 0.001);
}

TEST(CliResponse, SummaryPlotAndUsageErrors) {
  TempDir dir;
  const Outcome ok =
      run(dir, {"response", kElCentro.string(), "--period", "1", "--cy", "0.1", "--model", "clough",
                "--alpha", "0.05", "--plot", "h.svg", "-o", "h.csv"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.err.find("ductility"), std::string::npos) << ok.err;
  EXPECT_NE(ok.err.find("Fy = 0.980665 m/s2 (Cy = 0.1,"), std::string::npos) << ok.err;
  const std::string svg = slurp(dir / "h.svg");
  EXPECT_NE(svg.find("class=\"displacement-history\""), std::string::npos);
  EXPECT_NE(svg.find("class=\"hysteresis-loop\""), std::string::npos);
  EXPECT_EQ(run(dir, {"response", kElCentro.string(), "--period", "1", "--plot", "p.png", "--R",
                      "2", "-q", "-o", "p.csv"})
                .status,
            0);
  EXPECT_EQ(slurp(dir / "p.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  struct Bad {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string rec = kElCentro.string();
  for (const Bad& b :
       {Bad{{"response", rec, "--period", "1"},
            1,
            "--strength FY, --cy CY, --R R or --ductility MU"},
        Bad{{"response", rec, "--period", "1", "--R", "2", "--cy", "0.1"}, 1, "excludes"},
        Bad{{"response", rec, "--period", "1", "--R", "2", "--alpha", "0.1"}, 1, "epp"},
        Bad{{"response", rec, "--period", "1", "--R", "2", "--model", "bilinear", "--alpha", "1"},
            1,
            "alpha"},
        Bad{{"response", rec, "--period", "1", "--R", "2", "--plot", "h.eps"},
            1,
            ".svg, .png or .pdf"},
        Bad{{"response", rec, "--R", "2"}, 1, "--period"},
        Bad{{"response", "missing.txt", "--period", "1", "--R", "2"}, 3, "missing.txt"}}) {
    const Outcome r = run(dir, b.args);
    EXPECT_EQ(r.status, b.status) << b.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
  }
  // A record without motion is refused, as by every command.
  std::ofstream(dir / "still.txt") << "0 0\n0.01 0\n0.02 0\n";
  const Outcome still = run(dir, {"response", "still.txt", "--period", "1", "--R", "2", "-q"});
  EXPECT_EQ(still.status, 3);
  EXPECT_NE(still.err.find("no motion"), std::string::npos) << still.err;
}

// torvek ductility: one row per record, damping, period and strength; R = 1 is the elastic limit.
TEST(CliDuctility, TableOfDemandsOnAnyGrid) {
  TempDir dir;
  const Outcome r = run(dir, {"ductility", kElCentro.string(), kPulse.string(), "--R", "1,4",
                              "--nsub", "2", "-q", "-o", "mu.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Table t = read_table(slurp(dir / "mu.csv"));
  EXPECT_EQ(t.header, (std::vector<std::string>{"record", "damping", "model", "alpha", "period",
                                                "strength", "unit", "input_unit", "cy", "R", "dy",
                                                "ductility", "peak_displacement", "disp_unit"}));
  ASSERT_EQ(t.rows.size(), 2u * 400u * 2u);
  EXPECT_EQ(t.rows[0].at("period"), "0.01");
  EXPECT_EQ(t.rows[799].at("period"), "4");
  for (const auto& row : t.rows) {
    // Fy = Fe reaches dy exactly at the peak. Below ten steps a period the routine's spring, which
    // can start to yield on the last bit of that and then places its force on the yield line as a
    // whole step would, may go on to a quite different history; from ten steps a period on it does
    // not.
    if (row.at("R") == "1" && !row.at("ductility").empty() && number(row.at("period")) >= 0.1) {
      EXPECT_NEAR(number(row.at("ductility")), 1.0, 1e-9)
          << row.at("record") << " T " << row.at("period");
    }
    if (row.at("ductility").empty()) continue;
    // du = mu dy in the length unit.
    EXPECT_NEAR(number(row.at("peak_displacement")),
                number(row.at("ductility")) * number(row.at("dy")),
                1e-12 + 1e-9 * number(row.at("peak_displacement")));
  }

  const Outcome j = run(dir, {"ductility", kElCentro.string(), "--cy", "0.1,0.2", "--periods",
                              "0.5,1,2", "--model", "bilinear", "--alpha", "0.02", "--damping",
                              "0.02,0.05", "--extras", "-q", "-o", "mu.json"});
  ASSERT_EQ(j.status, 0) << j.err;
  const auto doc = nlohmann::json::parse(slurp(dir / "mu.json"));
  ASSERT_EQ(doc["rows"].size(), 2u * 3u * 2u);
  for (const auto& row : doc["rows"]) {
    EXPECT_EQ(row["model"], "bilinear");
    EXPECT_TRUE(row["yield_excursions"].is_number_integer());
    EXPECT_GT(row["hysteretic_energy"].get<double>(), 0.0);
    EXPECT_EQ(row["strength"].get<double>(), row["cy"].get<double>() * kGravity);
    // C = mu dy / Sd with Sd = Fe / omega^2 = R dy.
    EXPECT_NEAR(row["C"].get<double>(), row["ductility"].get<double>() / row["R"].get<double>(),
                1e-9);
  }
  EXPECT_EQ(doc["rows"][0]["period"], 0.5);

  // One unreadable record: the other is written, exit 2.
  const Outcome partial = run(dir, {"ductility", "missing.txt", kPulse.string(), "--R", "2",
                                    "--nsub", "1", "-q", "-o", "p.csv"});
  EXPECT_EQ(partial.status, 2);
  EXPECT_NE(partial.err.find("missing.txt"), std::string::npos);
  EXPECT_EQ(read_table(slurp(dir / "p.csv")).rows.size(), 400u);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"ductility", kPulse.string()},
        {"ductility", kPulse.string(), "--R", "0"},
        {"ductility", kPulse.string(), "--R", "2,2"},
        {"ductility", kPulse.string(), "--cy", "0.1", "--damping", "1"}}) {
    EXPECT_EQ(run(dir, bad).status, 1) << bad.back();
  }
}

// spectrum --extras: the per-period extras at each row's strength, the same numbers torvek
// ductility gives for that strength, and C = mu dy / Sd = achieved / R.
TEST(CliSpectrumExtras, ExtrasAtTheSearchStrengths) {
  TempDir dir;
  const Outcome r = run(dir, {"spectrum", kElCentro.string(), "-m", "2,4", "--periods",
                              "0.3,0.5,1,2", "--extras", "-q", "-o", "s.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Table t = read_table(slurp(dir / "s.csv"));
  const std::vector<std::string> extras{"residual_displacement", "hysteretic_energy",
                                        "input_energy", "yield_excursions", "C"};
  ASSERT_GE(t.header.size(), extras.size());
  EXPECT_EQ(std::vector<std::string>(t.header.end() - 5, t.header.end()), extras);
  ASSERT_EQ(t.rows.size(), 8u);
  for (const auto& row : t.rows) {
    if (row.at("status") != "found") continue;
    EXPECT_NEAR(number(row.at("C")), number(row.at("achieved")) / number(row.at("R")), 1e-12);
    EXPECT_EQ(row.at("yield_excursions").find('.'), std::string::npos);
    EXPECT_GT(number(row.at("hysteretic_energy")), 0.0);
    // The row's strength in g, as both analyses take it on the record in g.
    const Outcome d = run(dir, {"ductility", kElCentro.string(), "--cy", row.at("cy"),
                                "--periods", row.at("period"), "--extras", "-q", "-o", "d.csv"});
    ASSERT_EQ(d.status, 0) << d.err;
    const auto dr = read_table(slurp(dir / "d.csv")).rows.at(0);
    EXPECT_EQ(dr.at("ductility"), row.at("achieved"));
    for (const char* c :
         {"residual_displacement", "hysteretic_energy", "input_energy", "yield_excursions"}) {
      EXPECT_EQ(dr.at(c), row.at(c)) << c << " at T " << row.at("period");
    }
  }
  // Without --extras the columns are not there.
  ASSERT_EQ(
      run(dir, {"spectrum", kElCentro.string(), "-m", "2", "--periods", "0.5", "-q", "-o", "n.csv"})
          .status,
      0);
  EXPECT_EQ(read_table(slurp(dir / "n.csv")).header.back(), "integrations");
}


// torvek collapse writes one row per period with the library's collapse capacity and refuses
// arguments out of range with exit 1, naming the option.
TEST(CliCollapse, WritesTheCapacityAndRefusesBadArguments) {
  TempDir dir;
  const Outcome ok = run(dir, {"collapse", kElCentro.string(), "--units", "g", "--periods", "0.5,1",
                               "--alpha", "0.05", "--law-param", "cap_ductility=4", "--pdelta",
                               "0.02", "-q", "-o", (dir / "c.csv").string()});
  ASSERT_EQ(ok.status, 0) << ok.err;
  std::istringstream table(slurp(dir / "c.csv"));
  std::string header, row;
  std::getline(table, header);
  EXPECT_EQ(header,
            "record,damping,model,alpha,pdelta,period,elastic_strength,unit,input_unit,R,strength,"
            "cy,collapsing_R,ductility,status,integrations");
  int rows = 0;
  while (std::getline(table, row)) {
    ++rows;
    EXPECT_NE(row.find(",imk,0.05,0.02,"), std::string::npos) << row;
    EXPECT_NE(row.find(",found,"), std::string::npos) << row;
  }
  EXPECT_EQ(rows, 2);
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad{
      {{"--highest-R", "1"}, "--highest-R"},
      {{"--resolution", "0"}, "--resolution"},
      {{"--pdelta", "1"}, "--pdelta"},
      {{"--law-param", "cap=4"}, "--law-param cap"},
      {{"--law-param", "cap_ductility"}, "NAME=VALUE"}};
  for (const auto& [extra, words] : bad) {
    std::vector<std::string> args{"collapse", kElCentro.string(), "--periods", "0.5", "-q"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Outcome refused = run(dir, args);
    EXPECT_EQ(refused.status, 1) << words;
    EXPECT_NE(refused.err.find(words), std::string::npos) << refused.err;
  }
}

}  // namespace

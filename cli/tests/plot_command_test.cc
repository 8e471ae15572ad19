// `torvek plot` through its process interface: the figure drawn from saved tables is the one
// `torvek spectrum --plot` drew from the same computation, byte for byte, and what is no table is
// refused with the file and line.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/program_run.hpp"

namespace fs = std::filesystem;

namespace {

// Both macros have to come from the build: TORVEK_CLI is the program that gets run,
// TORVEK_RECORDS_DIR the directory of sample ground-motion records. Without them this file does
// not compile.
const fs::path kProgram = TORVEK_CLI;
const fs::path kRecords = TORVEK_RECORDS_DIR;

using torvek::testing::slurp;
using Outcome = torvek::testing::ProgramOutcome;

// Fixture for the tests below. run() takes the arguments without the program's name and hands back
// the exit status and the error text. Bare file names given to it, such as "t.csv", are read back
// through path(), so the tests rely on both meaning the same directory.
class PlotCommand : public torvek::testing::ProgramTest {
 protected:
  Outcome run(const std::vector<std::string>& args) { return run_program(kProgram, args); }
};

// Inputs are named by their place in the records directory, unlike the outputs, which are bare
// names.
std::string record(const char* name) { return (kRecords / name).string(); }

// One computation and the way its figure is shaped. The name becomes part of the test's name, so
// it must be unique within the suite and made of letters, digits and underscores.
struct SameFigureCase {
  const char* name;
  std::vector<std::string> records;
  std::vector<std::string> shape;  // --plot-y and axes, given to both commands
  const char* table;               // the saved table's extension
};

class SameFigure : public PlotCommand, public testing::WithParamInterface<SameFigureCase> {};

// Runs spectrum once to get both a saved table and a figure, then plot on that table alone, and
// compares the two figures. The comparison is of bytes, so a value that lost digits on its way
// through the table fails here as soon as it moves a drawn coordinate.
TEST_P(SameFigure, AsTheSpectrumRunDrewIt) {
  const SameFigureCase& c = GetParam();
  const std::string table = std::string("t.") + c.table;
  std::vector<std::string> spectrum = {"spectrum"};
  spectrum.insert(spectrum.end(), c.records.begin(), c.records.end());
  for (const char* a : {"-m", "1,2,4", "--nsub", "2", "-q", "-o"}) spectrum.push_back(a);
  spectrum.push_back(table);
  // The same shape goes to both commands. Given to one of them, "--log-x" would change that
  // figure's axis and the files would differ for a reason that has nothing to do with the table.
  spectrum.insert(spectrum.end(), c.shape.begin(), c.shape.end());
  spectrum.insert(spectrum.end(), {"--plot", "direct.svg"});
  ASSERT_EQ(run(spectrum).status, 0);

  std::vector<std::string> plot = {"plot", table, "--plot", "again.svg"};
  plot.insert(plot.end(), c.shape.begin(), c.shape.end());
  const Outcome drawn = run(plot);
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_EQ(slurp(path("again.svg")), slurp(path("direct.svg")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameFigure,
    testing::Values(
        SameFigureCase{"one_record_csv", {record("elcentro1940_ns_dt002.txt")}, {}, "csv"},
        SameFigureCase{
            "two_records_json_R_logx",
            {record("northridge1994_castaic_090.txt"), record("northridge1994_sylmar_360.txt")},
            {"--plot-y", "R", "--log-x"},
            "json"},
        SameFigureCase{"suite_psa_loglog",
                       {record("elcentro1940_ns_dt002.txt"), record("michoacan1985_sct_ew.txt"),
                        record("chichi1999_tcu052_n.txt")},
                       {"--plot-y", "psa", "--log-x", "--log-y"},
                       "csv"}),
    [](const testing::TestParamInfo<SameFigureCase>& info) {
      return std::string(info.param.name);
    });

// Tables written by separate runs join into one suite: the figure of the three tables is the
// figure of the one run over the three records.
TEST_F(PlotCommand, TablesJoinIntoOneSuite) {
  // Both command lines take the records in this order, so that the joined suite lists them as the
  // single run does.
  const char* names[] = {"elcentro1940_ns_dt002.txt", "michoacan1985_sct_ew.txt",
                         "chichi1999_tcu052_n.txt"};
  std::vector<std::string> all = {"spectrum"};
  std::vector<std::string> plot = {"plot"};
  for (int i = 0; i < 3; ++i) {
    all.push_back(record(names[i]));
    const std::string table = "part" + std::to_string(i) + ".csv";
    // The ductilities and --nsub must match those of the single run below, or the curves
    // themselves would differ. The tables are part0.csv to part2.csv.
    ASSERT_EQ(
        run({"spectrum", record(names[i]), "-m", "2,4", "--nsub", "2", "-q", "-o", table}).status,
        0);
    plot.push_back(table);
  }
  for (const char* a : {"-m", "2,4", "--nsub", "2", "-q", "-o", "all.csv", "--plot", "all.svg"})
    all.push_back(a);
  ASSERT_EQ(run(all).status, 0);
  // A title on the joined figure alone shows that --title reaches the drawing; strip_title then
  // removes it from the comparison.
  plot.insert(plot.end(), {"--plot", "joined.svg", "--title", "Three records, joined"});
  ASSERT_EQ(run(plot).status, 0);
  std::string expected = slurp(path("all.svg"));
  const std::string joined = slurp(path("joined.svg"));
  EXPECT_NE(joined.find("Three records, joined"), std::string::npos);
  // Everything but the title is the same drawing.
  const auto strip_title = [](std::string svg) {
    // Cuts from "<title>" up to the closing tag, which stays. A drawing without the element is
    // left as it is.
    const auto a = svg.find("<title>"), b = svg.find("</title>");
    if (a != std::string::npos && b != std::string::npos) svg.erase(a, b - a);
    // Searched after the first cut, so the offsets fit the shortened text. The cut runs from the
    // class attribute to "</text>" and takes the attributes after it along; those before it still
    // have to match. If the class is absent, c is npos, the second search finds nothing either,
    // and the text is kept.
    const auto c = svg.find("class=\"title\""), d = svg.find("</text>", c);
    if (c != std::string::npos && d != std::string::npos) svg.erase(c, d - c);
    return svg;
  };
  EXPECT_EQ(strip_title(joined), strip_title(expected));
}

// A PDF is one vector page with the fonts embedded, and the same table gives the same file (no
// creation date in it), so a committed report figure can be checked for staleness.
TEST_F(PlotCommand, PdfIsOneReproduciblePage) {
  // One table serves both PDFs, so a difference between them can come from the drawing alone.
  ASSERT_EQ(run({"spectrum", record("elcentro1940_ns_dt002.txt"), "-m", "1,4", "--nsub", "2", "-q",
                 "-o", "t.csv"})
                .status,
            0);
  ASSERT_EQ(run({"plot", "t.csv", "--plot", "a.pdf"}).status, 0);
  ASSERT_EQ(run({"plot", "t.csv", "--plot", "b.pdf"}).status, 0);
  const std::string pdf = slurp(path("a.pdf"));
  // With a start position of 0, rfind can match at the beginning and nowhere else: the file must
  // start with the PDF signature.
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("/FontFile"), std::string::npos);  // the fonts travel with the figure
  EXPECT_EQ(pdf, slurp(path("b.pdf")));
}

// A report figure in each format, and its options refused with exit status 1 before anything
// is written.
TEST_F(PlotCommand, ReportFigureAndItsOptionErrors) {
  // Two damping ratios give the report two columns of panels, and --extras supplies the values
  // behind the C panel.
  ASSERT_EQ(run({"spectrum", record("elcentro1940_ns_dt002.txt"), "-m", "1,4", "-z", "0.02,0.05",
                 "--nsub", "2", "--extras", "-q", "-o", "t.csv"})
                .status,
            0);
  for (const char* out : {"r.svg", "r.png", "r.pdf"}) {
    ASSERT_EQ(run({"plot", "t.csv", "--panels", "cy,R,C", "--size", "18x20cm", "--font-size", "9",
                   "--dpi", "100", "--plot", out})
                  .status,
              0)
        << out;
  }
  const std::string svg = slurp(path("r.svg"));
  std::size_t panels = 0;
  // Restarting one character past the last match steps to the next panel, so each is counted once.
  for (auto at = svg.find("class=\"panel\""); at != std::string::npos;
       at = svg.find("class=\"panel\"", at + 1))
    ++panels;
  EXPECT_EQ(panels, 6u);  // three quantities by two damping ratios
  const std::string png = slurp(path("r.png"));
  // A PNG opens with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type. The
  // width therefore sits at bytes 16 to 19 and the height at 20 to 23, all within the size
  // asserted here.
  ASSERT_GT(png.size(), 24u);
  // Reads a big-endian 32-bit number. The casts matter where char is signed: a byte of 0x80 or
  // more would otherwise turn negative and spoil the higher bits.
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  // 18 / 2.54 * 100 = 708.66, rounded to 709 pixels.
  EXPECT_EQ(be32(16), 709u);  // 18 cm at 100 dpi
  struct Bad {
    std::vector<std::string> args;
    const char* message;
  };
  // The table is a good one, so each refusal is due to the options: an unknown quantity, a size
  // without its second number, a width of 100 inches, report options without --panels, and a text
  // size and resolution too small.
  for (const Bad& b : {Bad{{"--panels", "cy,X"}, "--panels"},
                       Bad{{"--panels", "cy", "--size", "7"}, "--size 7"},
                       Bad{{"--panels", "cy", "--size", "100x3"}, "2 to 40 inches"},
                       Bad{{"--size", "7x8"}, "give --panels too"},
                       Bad{{"--dpi", "300"}, "give --panels too"},
                       Bad{{"--panels", "cy", "--font-size", "1"}, "--font-size"},
                       Bad{{"--panels", "cy", "--dpi", "0"}, "--dpi"}}) {
    std::vector<std::string> args = {"plot", "t.csv", "--plot", "bad.svg"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << b.message;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    // The cases share one output name, so a file left by one of them would also fail those after
    // it.
    EXPECT_FALSE(fs::exists(path("bad.svg")));
  }
}

// `torvek spectrum --panels` draws the report figure straight from its run: the same file torvek
// plot draws from the table the run saved, with the same size, text size and title; and the
// figure's options are refused without a figure to shape.
TEST_F(PlotCommand, SpectrumDrawsTheReportFigureOfItsSavedTable) {
  const std::vector<std::string> records = {record("elcentro1940_ns_dt002.txt"),
                                            record("michoacan1985_sct_ew.txt"),
                                            record("chichi1999_tcu052_n.txt")};
  // Flags and their values in command-line order, appended unchanged to both commands.
  const std::vector<std::string> shape = {"--panels", "cy,R,C",       "--size", "16x18cm",
                                          "--font-size", "8",         "--title", "Three records",
                                          "--log-x"};
  // Each pass computes and saves t.csv anew before plot reads it.
  for (const char* figure : {"direct.svg", "direct.pdf"}) {
    std::vector<std::string> spectrum = {"spectrum"};
    spectrum.insert(spectrum.end(), records.begin(), records.end());
    for (const char* a : {"-m", "1,4", "-z", "0.02,0.05", "--nsub", "2", "--extras", "-q", "-o",
                          "t.csv", "--plot"})
      spectrum.push_back(a);
    // Must come straight after the loop, whose last argument is the "--plot" this name belongs to.
    spectrum.push_back(figure);
    spectrum.insert(spectrum.end(), shape.begin(), shape.end());
    const Outcome direct = run(spectrum);
    ASSERT_EQ(direct.status, 0) << direct.err;

    const std::string again = std::string("again") + fs::path(figure).extension().string();
    std::vector<std::string> plot = {"plot", "t.csv", "--plot", again};
    plot.insert(plot.end(), shape.begin(), shape.end());
    const Outcome drawn = run(plot);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const std::string bytes = slurp(path(figure));
    EXPECT_EQ(bytes, slurp(path(again))) << figure;
    if (fs::path(figure).extension() == ".svg") {
      EXPECT_NE(bytes.find("Three records"), std::string::npos);
      // 16 / 2.54 * 144 = 907.0866, written with three decimals.
      EXPECT_NE(bytes.find("width=\"907.087\""), std::string::npos) << "16 cm at 144 a inch";
    }
  }
  struct Bad {
    std::vector<std::string> args;
    const char* message;
  };
  for (const Bad& b : {Bad{{"--panels", "cy"}, "give --plot"},
                       Bad{{"--title", "T"}, "give --plot"},
                       Bad{{"--plot", "bad.svg", "--size", "7x8"}, "give --panels too"},
                       Bad{{"--plot", "bad.svg", "--panels", "cy", "--size", "1x1"},
                           "2 to 40 inches"}}) {
    // A complete command apart from the options under test. Since bad.csv must not appear either,
    // the figure's options have to be refused before the run saves its table.
    std::vector<std::string> args = {"spectrum", records[0], "-m", "2", "--nsub", "2", "-q",
                                     "-o", "bad.csv"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 1) << b.message;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("bad.csv")));
    EXPECT_FALSE(fs::exists(path("bad.svg")));
  }
}

// A table, the figure asked of it, and a part of the error text expected in return.
struct RefusalCase {
  const char* name;
  const char* content;  // of table.csv
  const char* output;
  const char* message;
};

class Refusal : public PlotCommand, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, NamesTheFileAndLine) {
  const RefusalCase& c = GetParam();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program opens it.
  std::ofstream(path("table.csv")) << c.content;
  const Outcome r = run({"plot", "table.csv", "--plot", c.output});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(path(c.output)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(
        RefusalCase{"a_record", "0 0.1\n0.02 0.2\n", "f.svg", "table.csv:1: no 'record' column"},
        RefusalCase{"bad_number",
                    "record,damping,ductility,period,strength,unit,cy,dy,du,disp_unit,R,achieved,"
                    "status,solutions,integrations\na,0.05,4,0.1,0.2x,g,0.2,1,4,m,2,4,found,1,\n",
                    "f.svg", "table.csv:2: strength '0.2x' is not a number"},
        RefusalCase{"unknown_status",
                    "record,damping,ductility,period,strength,unit,cy,dy,du,disp_unit,R,achieved,"
                    "status,solutions,integrations\na,0.05,4,0.1,0.2,g,0.2,1,4,m,2,4,fine,1,\n",
                    "f.svg", "table.csv:2: unknown status 'fine'"},
        RefusalCase{"short_row",
                    "record,damping,ductility,period,strength,unit,cy,dy,du,disp_unit,R,achieved,"
                    "status,solutions,integrations\na,0.05,4\n",
                    "f.svg", "table.csv:2: 3 cells where the header has 15"},
        RefusalCase{"figure_name", "", "f.eps", "must end in .svg, .png or .pdf"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace

// `torvek measures` and `torvek elastic --pair` through the process interface: the unit
// conversion, the tables' columns and units, directories, plots and the refusals.
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/program_run.hpp"
#include <nlohmann/json.hpp>

#include "testing/record_io.hpp"
#include "torvek/measures.hpp"
#include "torvek/rotd.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kProgram = TORVEK_CLI;
const fs::path kRecords = TORVEK_RECORDS_DIR;

using torvek::testing::slurp;
using Outcome = torvek::testing::ProgramOutcome;

class MeasuresCommand : public torvek::testing::ProgramTest {
 protected:
  // The command name is a parameter because the pair tests below run `elastic` with the same
  // fixture; the others rely on the default.
  Outcome run(std::vector<std::string> args, const std::string& name = "measures") {
    args.insert(args.begin(), name);
    return run_program(kProgram, args);
  }
};

TEST_F(MeasuresCommand, RecordsInAnyUnitGiveTheSameMeasuresInTheStatedUnits) {
  // El Centro in g, and the same record written in cm/s2.
  const fs::path in_g = kRecords / "elcentro1940_ns_dt002.txt";
  {
    // The streams live in a block of their own so that the copy is flushed and closed before the
    // program reads it.
    std::ifstream in(in_g);
    std::ofstream out(path("elcentro_gal.txt"));
    // Seventeen significant digits give every double back exactly. The default of six would change
    // the samples by far more than the 1e-12 allowed below.
    out.precision(17);
    for (double t, a; in >> t >> a;) out << t << ' ' << a * 980.665 << '\n';
  }
  const Outcome g = run({in_g.string(), "-q", "--format", "json"});
  const Outcome gal =
      run({path("elcentro_gal.txt").string(), "--units", "cm/s2", "-q", "--format", "json"});
  ASSERT_EQ(g.status, 0) << g.err;
  ASSERT_EQ(gal.status, 0) << gal.err;
  const auto a = nlohmann::json::parse(g.out), b = nlohmann::json::parse(gal.out);
  // Takes names and units from the library's own list, so a column added there is checked here
  // without a change to the test.
  for (const torvek::MeasureColumn& c : torvek::intensity_measure_columns()) {
    const std::string name(c.name);
    EXPECT_EQ(a["units"][name], std::string(c.unit)) << name;
    const double x = a["rows"][0][name], y = b["rows"][0][name];
    // The tolerance is relative, for the rounding of the conversion to cm/s2 and back; the small
    // absolute part keeps it above zero where a measure is 0.
    EXPECT_NEAR(x, y, 1e-12 * std::abs(x) + 1e-15) << name;
  }
  // PGA in g whatever the file's unit; the table's first row is that record.
  EXPECT_DOUBLE_EQ(b["rows"][0]["pga"].get<double>(), 0.31882);
  EXPECT_EQ(a["rows"][0]["record"], "elcentro1940_ns_dt002");
}

TEST_F(MeasuresCommand, DirectoriesPlotsAndRecordsWithoutAFourierSpectrum) {
  // Runs without -q, since the note about the missing Fourier spectrum is expected on standard
  // error further down.
  const Outcome r = run({kRecords.string(), "-o", "m.csv", "--husid", "husid.svg", "--fourier",
                         "fourier.svg", "--bracket-threshold", "0.1"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream table(slurp(path("m.csv")));
  std::string header;
  std::getline(table, header);
  std::string expected = "record";
  for (const auto& c : torvek::intensity_measure_columns()) {
    expected += ',';
    expected += c.name;
  }
  EXPECT_EQ(header, expected);
  std::size_t rows = 0;
  // The loop's step counts the rows, one per record in the directory; the header was already taken
  // from the stream.
  for (std::string line; std::getline(table, line); ++rows) {
    // The SCT record's times are uneven at one sample: no mean period, and a note says why.
    if (line.rfind("michoacan1985_sct_ew,", 0) == 0) {
      EXPECT_EQ(line.back(), ',');
    }
    EXPECT_NE(line.find(",0.1,"), std::string::npos) << line;  // the threshold asked for
  }
  EXPECT_EQ(rows, 16u);
  EXPECT_NE(r.err.find("michoacan1985_sct_ew.txt: no Fourier spectrum"), std::string::npos)
      << r.err;
  EXPECT_NE(slurp(path("husid.svg")).find("elcentro1940_ns_dt002"), std::string::npos);
  EXPECT_NE(slurp(path("fourier.svg")).find("Konno-Ohmachi b = 40"), std::string::npos);
}

// A sine over a whole number of cycles filling a power-of-two count of samples: its Fourier
// amplitude is A N dt / 2 at its own frequency and nothing elsewhere, in CSV and JSON alike.
TEST_F(MeasuresCommand, FourierTableHoldsTheClosedFormAmplitudeOfASine) {
  // The sine lasts 1024 x 0.01 = 10.24 s, so neighbouring frequencies are 1 / 10.24, about 0.098
  // Hz, apart, and 64 cycles fall exactly on the 64th step, 6.25 Hz. With a fractional number of
  // cycles the amplitude would leak into other frequencies and the near-zero check would fail.
  constexpr int n = 1024, cycles = 64;
  constexpr double dt = 0.01, amplitude_g = 0.1;
  {
    std::ofstream out(path("sine.txt"));
    out.precision(17);
    for (int j = 0; j < n; ++j)
      out << j * dt << ' ' << amplitude_g * std::sin(2 * M_PI * cycles * j / n) << '\n';
  }
  // The file is in g but the table in m/s, hence the factor of gravity: 0.1 x 9.80665 x 10.24 / 2
  // is about 5.021 m/s.
  const double peak = amplitude_g * torvek::kStandardGravity * n * dt / 2;  // m/s
  const double at = cycles / (n * dt);                                       // Hz
  // The extension of the table's name selects its format, so the same analysis is run twice and
  // the two files are compared below.
  for (const char* table : {"f.json", "f.csv"}) {
    const Outcome r = run({"sine.txt", "-q", "-o", "m.csv", "--fourier-table", table});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const auto doc = nlohmann::json::parse(slurp(path("f.json")));
  EXPECT_EQ(doc["units"]["amplitude"], "m/s");
  EXPECT_EQ(doc["units"]["frequency"], "Hz");
  std::istringstream csv(slurp(path("f.csv")));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "record,spectrum,frequency,amplitude");
  // `raw` is also the index of the next unsmoothed frequency, so the check of f against raw / (n
  // dt) requires those rows in ascending order from 0 Hz without gaps.
  std::size_t raw = 0, smoothed = 0;
  for (const auto& row : doc["rows"]) {
    const double f = row["frequency"], a = row["amplitude"];
    // The CSV row says the same, number for number.
    ASSERT_TRUE(std::getline(csv, line));
    const std::string head = "sine," + row["spectrum"].get<std::string>() + ",";
    ASSERT_EQ(line.rfind(head, 0), 0u) << line;
    // The search starts after the record and spectrum names, so it finds the comma between
    // frequency and amplitude.
    const std::size_t comma = line.find(',', head.size());
    EXPECT_EQ(std::stod(line.substr(head.size(), comma - head.size())), f);
    EXPECT_EQ(std::stod(line.substr(comma + 1)), a);
    // Smoothing spreads the peak over its neighbours, so the closed form does not hold for these
    // rows; they are compared with the CSV only.
    if (row["spectrum"] == "konno_ohmachi") {
      ++smoothed;
      continue;
    }
    EXPECT_NEAR(f, static_cast<double>(raw) / (n * dt), 1e-12);
    // Selects the single row at 6.25 Hz: the margin of 1e-9 is tiny beside the spacing of 0.098
    // Hz. All other rows must lie below a billionth of the peak.
    if (std::abs(f - at) < 1e-9) {
      EXPECT_NEAR(a, peak, 1e-9 * peak);
    } else {
      EXPECT_LT(a, 1e-9 * peak) << f;
    }
    ++raw;
  }
  // The CSV must end where the JSON rows do; a surplus line would otherwise go unnoticed.
  EXPECT_FALSE(std::getline(csv, line));
  // A real signal of 1024 samples has 513 distinct frequencies, from 0 to 50 Hz with both ends
  // included.
  EXPECT_EQ(raw, n / 2 + 1u);
  EXPECT_GT(smoothed, 0u);
}

TEST_F(MeasuresCommand, RefusesBeforeReadingAndReportsWhatItCouldNotRead) {
  const std::string rec = (kRecords / "elcentro1940_ns_dt002.txt").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // The statuses tell the outcomes apart: 1 for arguments refused, 2 when some records were read
  // and others not, 3 when none could be. The temporary list of cases lives until the loop ends,
  // so binding each one by reference is valid.
  for (const Case& c : {Case{{rec, "-o", "x.svg", "--husid", "x.svg"}, 1, "name the same file"},
                        Case{{rec, "--fourier", "f.eps"}, 1, "f.eps"},
                        Case{{rec, "--fourier-table", "f.xlsx"}, 1, "unknown extension"},
                        Case{{rec, "-o", "x.csv", "--fourier-table", "x.csv"}, 1, "same file"},
                        Case{{rec, "--bracket-threshold", "0"}, 1, "--bracket-threshold"},
                        Case{{rec, "missing.txt", "-q"}, 2, "missing.txt"},
                        Case{{"missing.txt"}, 3, "no record could be read"}}) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // Two outputs sharing a name are refused before either is written, so not even the first may
  // exist.
  EXPECT_FALSE(fs::exists(path("x.svg")));
}

TEST_F(MeasuresCommand, ElasticPairWritesTheRotatedSpectraOfEachPair) {
  const std::string h1 = (kRecords / "chinohills2008_rsn8883_360.txt").string();
  const std::string h2 = (kRecords / "chinohills2008_rsn8883_090.txt").string();
  const Outcome r = run({"--pair", h1, h2, "--periods", "0.1,0.7,2", "--damping", "0.02,0.05",
                         "--angle-step", "5", "-q", "-o", "pair.json", "--plot", "pair.svg"},
                        "elastic");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(slurp(path("pair.json")));
  EXPECT_EQ(doc["analysis"], "elastic_pair");
  EXPECT_EQ(doc["angle_step"], 5.0);
  // Two dampings times three periods.
  ASSERT_EQ(doc["rows"].size(), 6u);
  const auto a = torvek::testing::load_two_column(h1), b = torvek::testing::load_two_column(h2);
  const std::vector<double> periods{0.1, 0.7, 2};
  for (std::size_t d = 0; d < 2; ++d) {
    const double xi = d == 0 ? 0.02 : 0.05;
    // One time vector serves both components, which are combined sample by sample; the program
    // refuses pairs of unequal length, as the next test shows. The 5 matches the --angle-step
    // given above.
    const torvek::RotatedSpectrum s =
        torvek::compute_rotated_spectrum(a.time, a.accel, b.accel, xi, periods, 5);
    for (std::size_t p = 0; p < periods.size(); ++p) {
      // Damping is the outer order and period the inner: the second damping's third period is row
      // 1 x 3 + 2 = 5.
      const auto& row = doc["rows"][d * 3 + p];
      EXPECT_EQ(row["damping"], xi);
      // Exact equality holds only if the JSON prints enough digits to give each double back.
      EXPECT_EQ(row["rotd50"].get<double>(), s.rotd50[p]);
      EXPECT_EQ(row["rotd100"].get<double>(), s.rotd100[p]);
      EXPECT_EQ(row["rotd100_angle"].get<double>(), s.rotd100_angle[p]);
      EXPECT_EQ(row["geometric_mean"].get<double>(), s.geometric_mean[p]);
      EXPECT_EQ(row["unit"], "g");
    }
  }
  EXPECT_NE(slurp(path("pair.svg")).find("RotD100"), std::string::npos);
}

TEST_F(MeasuresCommand, ElasticPairRefusesComponentsThatDoNotMatch) {
  const std::string h1 = (kRecords / "chinohills2008_rsn8883_360.txt").string();
  const std::string h2 = (kRecords / "chinohills2008_rsn8883_090.txt").string();
  const std::string other = (kRecords / "elcentro1940_ns_dt002.txt").string();
  const std::string castaic = (kRecords / "northridge1994_castaic_090.txt").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // The first four cases are faults in the arguments and end with 1. A mismatch is found only once
  // the records are read: alone it leaves nothing to write and gives 3, beside a good pair it
  // gives 2. The message quotes both sample counts, so the expected text depends on the record
  // files.
  for (const Case& c :
       {Case{{"--pair", h1}, 1, "two by two"},
        Case{{"--pair", h1, h2, "--points-per-interval", "2"}, 1, "--points-per-interval"},
        Case{{h1, "--angle-step", "2"}, 1, "--pair only"},
        Case{{"--pair", h1, h2, "--angle-step", "91"}, 1, "at most 90"},
        Case{{"--pair", h1, other}, 3, "differ in length (16396 and 1559"},
        Case{{"--pair", h1, h2, other, castaic, "--periods", "1"}, 2, "(1559 and 3989"}}) {
    const Outcome r = run(c.args, "elastic");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // The partial run keeps the good pair's row.
    if (c.status == 2) {
      // A pair is named after its two files, joined by a plus sign. Without -o the table is on
      // standard output, where the good pair's row has to appear despite the failure of the other.
      EXPECT_NE(r.out.find("chinohills2008_rsn8883_360+chinohills2008_rsn8883_090,"),
                std::string::npos);
    }
  }
}

}  // namespace

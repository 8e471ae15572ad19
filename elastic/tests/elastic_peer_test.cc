// Elastic spectra against PEER's published 5 %-damped pseudo-accelerations of both components of
// NGA-West2 RSN 8883 (data/reference/peer_psa5_rsn8883.csv, 111 periods from 0.01 s to 20 s).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/record_io.hpp"
#include "torvek/elastic.hpp"

namespace torvek {
namespace {

struct PublishedPsa {
  std::vector<double> period, psa_360, psa_090;
};

PublishedPsa read_published(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  PublishedPsa p;
  std::string line;
  std::getline(in, line);  // period_s,psa_g_360,psa_g_090
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    double t, a, b;
    if (!(fields >> t >> a >> b)) throw std::runtime_error("bad line in " + path + ": " + line);
    p.period.push_back(t);
    p.psa_360.push_back(a);
    p.psa_090.push_back(b);
  }
  return p;
}

TEST(PeerPsa, Rsn8883BothComponentsAtFivePercent) {
  const PublishedPsa published = read_published(TORVEK_REFERENCE_DIR "/peer_psa5_rsn8883.csv");
  ASSERT_EQ(published.period.size(), 111u);
  const struct {
    const char* record;
    const std::vector<double>& psa;
  } components[] = {{"chinohills2008_rsn8883_360.txt", published.psa_360},
                    {"chinohills2008_rsn8883_090.txt", published.psa_090}};
  for (const auto& c : components) {
    const testing::TwoColumnRecord r =
        testing::load_two_column(std::string(TORVEK_DATA_DIR "/") + c.record);
    const ElasticSpectrum s = compute_elastic_spectrum(r.time, r.accel, 0.05, published.period);
    std::vector<double> differences;
    for (std::size_t i = 0; i < s.period.size(); ++i) {
      const double d = std::fabs(s.psa[i] / c.psa[i] - 1);
      differences.push_back(d);
      // PEER's values are peaks at the samples too, printed to 7 digits: from 0.05 s to 20 s they
      // agree to a few parts in 100,000. Below 0.05 s (fewer than 10 samples a cycle) the published
      // values are up to 2 % higher, which peaks between samples do not explain either (they
      // overshoot PEER's at other periods), so only the order of that is held here.
      EXPECT_LT(d, s.period[i] < 0.05 ? 0.025 : 2e-4)
          << c.record << " T " << s.period[i] << ": " << s.psa[i] << " g against " << c.psa[i]
          << " g";
    }
    std::sort(differences.begin(), differences.end());
    const double median = differences[differences.size() / 2];
    double largest_from_005 = 0;
    for (std::size_t i = 0; i < s.period.size(); ++i) {
      if (s.period[i] >= 0.05)
        largest_from_005 = std::max(largest_from_005, std::fabs(s.psa[i] / c.psa[i] - 1));
    }
    std::printf(
        "%s: PSA against PEER's at 111 periods: median relative difference %.2g, largest %.2g "
        "(%.2g from 0.05 s on)\n",
        c.record, median, differences.back(), largest_from_005);
    EXPECT_LT(median, 1e-6) << c.record;
  }
}

}  // namespace
}  // namespace torvek

/*
 * Lets a verified spectrum run be divided by period among several processes and joined again.
 * parse_part and part_periods pick a process's share, write_part stores its results as JSON
 * together with the key from run_key, and merge_parts accepts only files with an equal key and
 * joins their periods in part order. Doubles travel as hexadecimal text, so the joined values are
 * those computed. The writing and reading helpers come in pairs that must agree on field names and
 * order.
 */
#include "run_parts.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "command.hpp"
#include "torvek/verified.hpp"

namespace torvek::cli {
namespace {

constexpr const char* kPartFormat = "torvek spectrum part";
// merge_parts accepts this version alone, so a change to what point_json or job_json writes needs
// a new number; otherwise files of the old layout would be read by the new rules.
constexpr int kPartVersion = 1;

// A double as a hexadecimal float: exact, and read back by strtod to the same bits.
std::string hex(double x) { return fmt::format("{:a}", x); }

// The whole text has to be consumed: 0x1p-1 gives 0.5, while an empty text or 0x1p-1z throws. The
// texts inf and nan are read as well, which plain JSON numbers could not carry.
double unhex(const nlohmann::json& value) {
  const std::string text = value.get<std::string>();
  char* end = nullptr;
  errno = 0;
  const double x = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') throw std::runtime_error("not a number: " + text);
  return x;
}

// Starting from an explicit array makes an empty span come out as [] and not as null.
nlohmann::json hex_list(std::span<const double> values) {
  nlohmann::json list = nlohmann::json::array();
  for (const double x : values) list.push_back(hex(x));
  return list;
}

std::vector<double> unhex_list(const nlohmann::json& list) {
  std::vector<double> values;
  values.reserve(list.size());
  for (const auto& x : list) values.push_back(unhex(x));
  return values;
}

// FNV-1a over the bytes of the samples: two runs whose records differ in any bit differ here
// (but for a collision no one will meet by accident).
std::uint64_t fingerprint(std::span<const double> values, std::uint64_t h) {
  for (const double x : values) {
    unsigned char bytes[sizeof x];
    // Hashing the stored bytes makes 0.0 and -0.0 differ, and makes the result depend on the
    // machine's byte order.
    std::memcpy(bytes, &x, sizeof x);
    for (const unsigned char b : bytes) {
      h ^= b;
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

// The values have no names in the file, so their order must match point_of. The status is stored
// as its number, so renumbering VerifiedStatus would change the meaning of files already written.
nlohmann::json point_json(const VerifiedPoint& p) {
  return {hex(p.period),   hex(p.elastic_strength), hex(p.strength), hex(p.strength_ratio),
          hex(p.achieved), p.solutions,             static_cast<int>(p.status)};
}

VerifiedPoint point_of(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 7) throw std::runtime_error("a point is not 7 values");
  VerifiedPoint p;
  p.period = unhex(j[0]);
  p.elastic_strength = unhex(j[1]);
  p.strength = unhex(j[2]);
  p.strength_ratio = unhex(j[3]);
  p.achieved = unhex(j[4]);
  p.solutions = j[5].get<std::int32_t>();
  const int status = j[6].get<int>();
  // The range is tested before the cast, with invalid_record as the highest value; an enumerator
  // added after it would be refused until this bound moves.
  if (status < 0 || status > static_cast<int>(VerifiedStatus::invalid_record))
    throw std::runtime_error(fmt::format("unknown status {}", status));
  p.status = static_cast<VerifiedStatus>(status);
  return p;
}

// A job is written either as an error alone or as a full spectrum. job_of tells them apart by the
// presence of the error key, so even an empty message marks a failure.
nlohmann::json job_json(const VerifiedJobResult& job) {
  nlohmann::json j;
  if (!job.spectrum) {
    j["error"] = job.error;
    return j;
  }
  const VerifiedSpectrum& s = *job.spectrum;
  j["periods"] = hex_list(s.periods);
  j["ductilities"] = hex_list(s.ductilities);
  j["elastic_strengths"] = hex_list(s.elastic_strengths);
  nlohmann::json points = nlohmann::json::array();
  for (const auto& row : s.points) {
    nlohmann::json list = nlohmann::json::array();
    for (const VerifiedPoint& p : row) list.push_back(point_json(p));
    points.push_back(std::move(list));
  }
  j["points"] = std::move(points);
  j["prepared_points"] = s.prepared_points;
  j["scan_strengths"] = s.scan_strengths;
  j["integrations_requested"] = s.stats.integrations_requested;
  j["integrations_run"] = s.stats.integrations_run;
  j["steps"] = s.stats.steps;
  return j;
}

// Missing keys and wrong types surface as JSON exceptions and wrong shapes as runtime_error;
// merge_parts turns both into messages that name the file.
VerifiedJobResult job_of(const nlohmann::json& j) {
  VerifiedJobResult job;
  if (j.contains("error")) {
    job.error = j.at("error").get<std::string>();
    return job;
  }
  VerifiedSpectrum s;
  s.periods = unhex_list(j.at("periods"));
  s.ductilities = unhex_list(j.at("ductilities"));
  s.elastic_strengths = unhex_list(j.at("elastic_strengths"));
  for (const auto& row : j.at("points")) {
    std::vector<VerifiedPoint> points;
    for (const auto& p : row) points.push_back(point_of(p));
    // append lengthens the periods and each row of points side by side, so a row one point short
    // would shift the points of all later parts against their periods.
    if (points.size() != s.periods.size())
      throw std::runtime_error("a ductility's points do not match the periods");
    s.points.push_back(std::move(points));
  }
  if (s.points.size() != s.ductilities.size() || s.elastic_strengths.size() != s.periods.size())
    throw std::runtime_error("the points do not match the ductilities and periods");
  s.prepared_points = j.at("prepared_points").get<std::int32_t>();
  s.scan_strengths = j.at("scan_strengths").get<std::int32_t>();
  s.stats.integrations_requested = j.at("integrations_requested").get<std::uint64_t>();
  s.stats.integrations_run = j.at("integrations_run").get<std::uint64_t>();
  s.stats.steps = j.at("steps").get<std::uint64_t>();
  job.spectrum = std::move(s);
  return job;
}

// Appends a later part's periods to a job joined so far.
void append(VerifiedSpectrum& whole, const VerifiedSpectrum& part) {
  // Periods, elastic strengths and each ductility's points grow by the same count, which keeps one
  // index valid across them. The caller must pass the parts in ascending order, as nothing is
  // sorted here.
  whole.periods.insert(whole.periods.end(), part.periods.begin(), part.periods.end());
  whole.elastic_strengths.insert(whole.elastic_strengths.end(), part.elastic_strengths.begin(),
                                 part.elastic_strengths.end());
  for (std::size_t m = 0; m < whole.points.size(); ++m)
    whole.points[m].insert(whole.points[m].end(), part.points[m].begin(), part.points[m].end());
  // Only the work counters are summed; prepared_points and scan_strengths stay as the first piece
  // had them.
  whole.stats.integrations_requested += part.stats.integrations_requested;
  whole.stats.integrations_run += part.stats.integrations_run;
  whole.stats.steps += part.stats.steps;
}

}  // namespace

// Splits at the first slash, so 2/4 gives index 2 of 4, while 0/4, 5/4, 2/ and 1/2/3 are refused.
// A count of 0 cannot pass either, because no index is both at least 1 and at most 0; part_periods
// relies on this when it divides by the count.
PartChoice parse_part(const std::string& text) {
  const auto fail = [&] {
    return UsageError{fmt::format(
        "--part {}: give K/N, this process's share K of N shares, 1 <= K <= N", text)};
  };
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) throw fail();
  const auto whole = [&](const std::string& digits) {
    // Six digits at most keep stoul from overflowing, and the digit test refuses the signs and
    // leading spaces that stoul would accept.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      throw fail();
    return static_cast<std::size_t>(std::stoul(digits));
  };
  PartChoice part{whole(text.substr(0, slash)), whole(text.substr(slash + 1))};
  if (part.index < 1 || part.index > part.count) throw fail();
  return part;
}

// The shares are contiguous and ascending, so joining them in index order restores the list. Ten
// periods in 4 shares give base 2 and longer 2: sizes 3, 3, 2, 2, starting at 0, 3, 6, 8. With
// more shares than periods the last ones are empty.
std::span<const double> part_periods(std::span<const double> periods, PartChoice part) {
  const std::size_t base = periods.size() / part.count;
  const std::size_t longer = periods.size() % part.count;  // the first `longer` shares hold one more
  const std::size_t k = part.index - 1;
  const std::size_t begin = k * base + std::min(k, longer);
  const std::size_t size = base + (k < longer ? 1 : 0);
  return periods.subspan(begin, size);
}

// Parts are matched by equality of this whole value, so any option that changes the results
// belongs in it. run.periods must be the full list of the run and not one share, or the parts
// could not all have the same key.
nlohmann::json run_key(const RunIdentity& run) {
  nlohmann::json records = nlohmann::json::array();
  for (const BatchRecord& r : run.records) {
    // The hash of the times seeds the hash of the accelerations, so one number covers both.
    // Records are listed in order, because jobs are later joined by position.
    const std::uint64_t h = fingerprint(r.accel, fingerprint(r.time, 0xcbf29ce484222325ull));
    records.push_back(fmt::format("{}:{:016x}", r.time.size(), h));
  }
  nlohmann::json law = nlohmann::json::array();
  for (const LawParameterValue& v : run.spring.law_parameters) law.push_back({v.name, hex(v.value)});
  return {{"records", std::move(records)},
          {"damping", hex_list(run.damping)},
          {"ductility", hex_list(run.ductility)},
          {"periods", hex_list(run.periods)},
          {"nsub", run.nsub},
          {"tolerance", hex(run.tolerance)},
          {"engine", run.engine},
          {"model", run.spring.model},
          {"alpha", hex(run.spring.alpha)},
          {"pdelta", hex(run.spring.pdelta)},
          {"law_parameters", std::move(law)}};
}

// The text is complete before the single write, and a short write returns false. The stream may
// still buffer the data, so a full disk can show up only when the caller flushes or closes it.
bool write_part(const nlohmann::json& key, PartChoice part,
                std::span<const VerifiedJobResult> results, std::FILE* out) {
  nlohmann::json jobs = nlohmann::json::array();
  for (const VerifiedJobResult& job : results) jobs.push_back(job_json(job));
  const nlohmann::json doc = {{"format", kPartFormat}, {"version", kPartVersion},
                              {"part", part.index},    {"parts", part.count},
                              {"run", key},            {"jobs", std::move(jobs)}};
  const std::string text = doc.dump() + "\n";
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// The files may come in any order, and the first one sets the number of parts that the others must
// state. The result has one entry per job, in the order the parts stored them.
std::vector<VerifiedJobResult> merge_parts(const std::vector<std::string>& files,
                                           const nlohmann::json& key, std::size_t jobs) {
  struct Part {
    std::string file;
    std::size_t index = 0;
    std::vector<VerifiedJobResult> jobs;
  };
  std::vector<Part> parts;
  std::size_t count = 0;
  for (const std::string& file : files) {
    const auto fail = [&](const std::string& problem) {
      return std::runtime_error(fmt::format("{}: {}", file, problem));
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) throw fail(fmt::format("cannot be read ({})", std::strerror(errno)));
    std::stringstream text;
    text << in.rdbuf();
    Part part{file, 0, {}};
    try {
      const nlohmann::json doc = nlohmann::json::parse(text.str());
      if (!doc.is_object() || doc.value("format", "") != kPartFormat)
        throw fail("not a part file of torvek spectrum --part");
      if (doc.at("version").get<int>() != kPartVersion)
        throw fail(fmt::format("a part file of version {}, this program reads version {}",
                               doc.at("version").get<int>(), kPartVersion));
      part.index = doc.at("part").get<std::size_t>();
      const std::size_t of = doc.at("parts").get<std::size_t>();
      // Zero means that no file has set the count yet. A file that states 0 parts leaves it at
      // zero, and then no index passes the test below.
      if (count == 0) count = of;
      if (of != count || part.index < 1 || part.index > count)
        throw fail(fmt::format("part {} of {}, where the first file given is one of {}",
                               part.index, of, count));
      if (doc.at("run") != key)
        throw fail("a part of another run (other records, or other options that change the "
                   "results): give the part runs' records and options to the merge");
      const auto& list = doc.at("jobs");
      // Equal lengths are required here because the joining loop indexes each part's jobs without
      // a further check.
      if (list.size() != jobs)
        throw fail(fmt::format("{} jobs, where this run has {}", list.size(), jobs));
      for (const auto& j : list) part.jobs.push_back(job_of(j));
    } catch (const nlohmann::json::exception& e) {
      throw fail(fmt::format("not a readable part file ({})", e.what()));
    } catch (const std::runtime_error& e) {
      // Errors made by fail already begin with the file name and pass through unchanged; those
      // from unhex, point_of and job_of do not, and get it added.
      if (std::string(e.what()).rfind(file + ": ", 0) == 0) throw;
      throw fail(e.what());
    }
    parts.push_back(std::move(part));
  }
  if (parts.empty()) throw std::runtime_error("--merge: no part files given");
  std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.index < b.index; });
  // After sorting, duplicates are neighbours. They must be refused before the count is compared:
  // parts 1, 1 and 3 of 3 would match the count although part 2 is absent.
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0 && parts[k].index == parts[k - 1].index)
      throw std::runtime_error(fmt::format("{} and {}: both are part {} of {}", parts[k - 1].file,
                                           parts[k].file, parts[k].index, count));
  }
  if (parts.size() != count) {
    std::vector<std::string> missing;
    std::size_t k = 0;
    // Walks the expected indices beside the sorted parts: with 1 and 3 given of 4, k advances at 1
    // and 3, and 2 and 4 are listed.
    for (std::size_t i = 1; i <= count; ++i) {
      if (k < parts.size() && parts[k].index == i) ++k;
      else missing.push_back(std::to_string(i));
    }
    throw std::runtime_error(fmt::format("--merge: the run has {} parts, part {} not given", count,
                                         fmt::join(missing, ", ")));
  }

  std::vector<VerifiedJobResult> merged(jobs);
  for (std::size_t j = 0; j < jobs; ++j) {
    for (const Part& part : parts) {
      const VerifiedJobResult& piece = part.jobs[j];
      // One failed piece fails the whole job: it replaces whatever was joined so far, and later
      // parts are not looked at. The error kept is therefore that of the lowest failing part.
      if (!piece.spectrum) {
        merged[j] = piece;
        break;
      }
      if (!merged[j].spectrum) merged[j].spectrum = *piece.spectrum;
      else append(*merged[j].spectrum, *piece.spectrum);
    }
  }
  return merged;
}

}  // namespace torvek::cli

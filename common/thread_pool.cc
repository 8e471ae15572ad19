#include "torvek/thread_pool.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace torvek {
namespace {

std::atomic<std::size_t> started{0};

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> read_text(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The words of a short file's text, split at blanks and line ends.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
      ++i;
    const std::size_t start = i;
    while (i < text.size() &&
           !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
      ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// A decimal integer making up the whole word.
std::optional<long long> whole_integer(std::string_view word) {
  long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

std::optional<unsigned> cores_of(std::string_view quota_word, std::string_view period_word) {
  const auto quota = whole_integer(quota_word);
  const auto period = whole_integer(period_word);
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  const long long cores = (*quota + *period - 1) / *period;
  return static_cast<unsigned>(std::clamp<long long>(cores, 1, 1 << 16));
}

// This process's group in the cgroup v2 hierarchy ("0::/PATH" in /proc/self/cgroup), or empty.
std::filesystem::path own_v2_group() {
  const auto text = read_text("/proc/self/cgroup");
  if (!text) return {};
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (line.starts_with("0::/")) return std::filesystem::path(line.substr(4));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace

CpuQuotaFiles process_cpu_quota_files() {
  const std::filesystem::path root = "/sys/fs/cgroup";
  CpuQuotaFiles files;
  std::error_code error;
  const std::filesystem::path own = root / own_v2_group() / "cpu.max";
  files.cpu_max = std::filesystem::exists(own, error) ? own : root / "cpu.max";
  for (const char* controller : {"cpu,cpuacct", "cpu"}) {
    const std::filesystem::path dir = root / controller;
    if (std::filesystem::exists(dir / "cpu.cfs_quota_us", error)) {
      files.cfs_quota = dir / "cpu.cfs_quota_us";
      files.cfs_period = dir / "cpu.cfs_period_us";
      break;
    }
  }
  return files;
}

std::optional<unsigned> cores_of_cpu_max(std::string_view cpu_max) {
  const std::vector<std::string_view> w = words(cpu_max);
  if (w.size() != 2) return std::nullopt;
  return cores_of(w[0], w[1]);  // "max" is no integer: no quota
}

std::optional<unsigned> cores_of_cfs_quota(std::string_view quota, std::string_view period) {
  const std::vector<std::string_view> q = words(quota);
  const std::vector<std::string_view> p = words(period);
  if (q.size() != 1 || p.size() != 1) return std::nullopt;
  return cores_of(q[0], p[0]);  // -1 is no quota
}

unsigned affinity_cores() {
#if defined(__linux__)
  // The mask is sized for far more CPUs than CPU_SETSIZE, so that a machine with more still counts.
  constexpr std::size_t kCpus = 8192;
  cpu_set_t* set = CPU_ALLOC(kCpus);
  if (set != nullptr) {
    const std::size_t size = CPU_ALLOC_SIZE(kCpus);
    CPU_ZERO_S(size, set);
    const int count = sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned usable_cores(const CpuQuotaFiles& files) {
  unsigned cores = affinity_cores();
  std::optional<unsigned> quota;
  if (const auto text = read_text(files.cpu_max)) quota = cores_of_cpu_max(*text);
  if (!quota) {
    const auto q = read_text(files.cfs_quota);
    const auto p = read_text(files.cfs_period);
    if (q && p) quota = cores_of_cfs_quota(*q, *p);
  }
  if (quota) cores = std::min(cores, *quota);
  return std::max(1u, cores);
}

unsigned default_jobs() {
#if defined(__EMSCRIPTEN__)
  return 1;
#else
  static const unsigned jobs = usable_cores(process_cpu_quota_files());
  return jobs;
#endif
}

unsigned resolve_jobs(unsigned jobs) { return jobs != 0 ? jobs : default_jobs(); }

void parallel_for(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& piece) {
  if (count == 0) return;
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(resolve_jobs(jobs), count));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      try {
        piece(i);
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next.store(count);  // pieces not yet taken are not started
      }
    }
  };
  {
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones running, and this one, take every piece
      }
      started.fetch_add(1);
    }
    work();
  }  // joins
  if (failure) std::rethrow_exception(failure);
}

std::size_t threads_started() { return started.load(); }

}  // namespace torvek

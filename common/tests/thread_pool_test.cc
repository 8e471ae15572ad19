// The thread pool: how many cores it takes the process to have (its affinity mask, a control
// group's CPU quota read from files written here), and parallel_for's contract: every index once,
// no more threads than asked for or than pieces, the caller one of them, and a piece's exception
// carried back to the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "torvek/thread_pool.hpp"

namespace torvek {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "torvek_pool_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path write(const std::string& name, const std::string& text) const {
    const fs::path p = path_ / name;
    std::ofstream(p) << text;
    return p;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(ThreadPool, QuotaTextGivesWholeCoresRoundedUp) {
  struct Case {
    const char* text;
    std::optional<unsigned> cores;
  };
  const Case v2[] = {
      {"max 100000\n", std::nullopt},
      {"150000 100000\n", 2u},
      {"100000 100000", 1u},
      {"50000 100000\n", 1u},
      {"250000 100000\n", 3u},
      {"800000 100000\n", 8u},
      {"1 100000\n", 1u},
      {"0 100000\n", std::nullopt},
      {"-100000 100000\n", std::nullopt},
      {"150000\n", std::nullopt},
      {"150000 100000 7\n", std::nullopt},
      {"", std::nullopt},
      {"150000 0\n", std::nullopt},
      {"1.5 1\n", std::nullopt},
      {"lots 100000\n", std::nullopt},
  };
  for (const Case& c : v2)
    EXPECT_EQ(cores_of_cpu_max(c.text), c.cores) << "cpu.max \"" << c.text << "\"";

  struct Pair {
    const char* quota;
    const char* period;
    std::optional<unsigned> cores;
  };
  const Pair v1[] = {
      {"-1\n", "100000\n", std::nullopt},
      {"150000\n", "100000\n", 2u},
      {"200000\n", "100000\n", 2u},
      {"20000\n", "100000\n", 1u},
      {"150000\n", "\n", std::nullopt},
      {"x\n", "100000\n", std::nullopt},
      {"150000 5\n", "100000\n", std::nullopt},
  };
  for (const Pair& c : v1)
    EXPECT_EQ(cores_of_cfs_quota(c.quota, c.period), c.cores)
        << "cfs " << c.quota << " / " << c.period;
}

// The quota lowers the affinity count and never raises it; a missing, unlimited or malformed file
// leaves the affinity count.
TEST(ThreadPool, UsableCoresAreTheAffinityLoweredToTheQuota) {
  const unsigned affinity = affinity_cores();
  ASSERT_GE(affinity, 1u);
  const TempDir dir;
  struct Case {
    const char* name;
    std::optional<std::string> cpu_max;  // the v2 file's text; nullopt: no such file
    std::optional<std::string> cfs_quota, cfs_period;
    unsigned expected;
  };
  const Case cases[] = {
      {"no quota files", std::nullopt, std::nullopt, std::nullopt, affinity},
      {"v2 150000/100000", "150000 100000\n", std::nullopt, std::nullopt, std::min(affinity, 2u)},
      {"v2 half a core", "50000 100000\n", std::nullopt, std::nullopt, 1u},
      {"v2 max", "max 100000\n", std::nullopt, std::nullopt, affinity},
      {"v2 malformed", "two cores please\n", std::nullopt, std::nullopt, affinity},
      {"v2 empty", "", std::nullopt, std::nullopt, affinity},
      {"v2 far above the affinity", "100000000 100000\n", std::nullopt, std::nullopt, affinity},
      {"v1 150000/100000", std::nullopt, "150000\n", "100000\n", std::min(affinity, 2u)},
      {"v1 -1", std::nullopt, "-1\n", "100000\n", affinity},
      {"v1 malformed", std::nullopt, "150000\n", "period\n", affinity},
      {"v1 without its period", std::nullopt, "150000\n", std::nullopt, affinity},
      {"v2 max, v1 quota", "max 100000\n", "100000\n", "100000\n", 1u},
      {"v2 quota first", "300000 100000\n", "100000\n", "100000\n", std::min(affinity, 3u)},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string tag = std::to_string(n++);
    CpuQuotaFiles files{dir.path() / ("cpu.max." + tag), dir.path() / ("quota." + tag),
                        dir.path() / ("period." + tag)};
    if (c.cpu_max) dir.write(files.cpu_max.filename().string(), *c.cpu_max);
    if (c.cfs_quota) dir.write(files.cfs_quota.filename().string(), *c.cfs_quota);
    if (c.cfs_period) dir.write(files.cfs_period.filename().string(), *c.cfs_period);
    EXPECT_EQ(usable_cores(files), c.expected) << c.name;
  }
  EXPECT_EQ(usable_cores(CpuQuotaFiles{}), affinity) << "no paths at all";
  // The process's own default is its usable cores, never more than its affinity allows.
  EXPECT_GE(default_jobs(), 1u);
  EXPECT_LE(default_jobs(), affinity);
  EXPECT_EQ(resolve_jobs(0), default_jobs());
  EXPECT_EQ(resolve_jobs(3), 3u);
}

#if defined(__linux__)
// A thread pinned to two CPUs (what `taskset -c 0,1` does to a whole process) counts two.
TEST(ThreadPool, AffinityCountFollowsTheMask) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &mine)) allowed.push_back(cpu);
  if (allowed.size() < 2) GTEST_SKIP() << "this process may run on one CPU only";
  unsigned pinned = 0, pinned_usable = 0, pinned_with_quota = 0;
  bool set = false;
  const TempDir dir;
  const CpuQuotaFiles one_core{dir.write("cpu.max", "100000 100000\n"), {}, {}};
  std::thread([&] {  // a thread of its own, so that the test's thread keeps its mask
    cpu_set_t two;
    CPU_ZERO(&two);
    for (const int cpu : allowed) CPU_SET(cpu, &two);
    set = sched_setaffinity(0, sizeof two, &two) == 0;
    pinned = affinity_cores();
    pinned_usable = usable_cores(CpuQuotaFiles{});
    pinned_with_quota = usable_cores(one_core);
  })
      .join();
  ASSERT_TRUE(set);
  EXPECT_EQ(pinned, 2u);
  EXPECT_EQ(pinned_usable, 2u);
  EXPECT_EQ(pinned_with_quota, 1u);
}
#endif

// Every index runs exactly once, whatever the thread and piece counts; never more threads than
// asked for or than pieces, and the caller works too, so one thread starts none.
TEST(ThreadPool, EveryIndexOnceOnNoMoreThreadsThanAskedOrPieces) {
  struct Case {
    std::size_t count;
    unsigned jobs;
  };
  const Case cases[] = {{0, 4}, {1, 4}, {5, 1}, {5, 2}, {3, 8}, {1000, 7}, {1000, 0}, {64, 0}};
  const std::thread::id caller = std::this_thread::get_id();
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> runs(c.count);
    std::mutex ids_mutex;
    std::set<std::thread::id> ids;
    const std::size_t before = threads_started();
    parallel_for(c.count, c.jobs, [&](std::size_t i) {
      runs[i].fetch_add(1);
      const std::lock_guard lock(ids_mutex);
      ids.insert(std::this_thread::get_id());
    });
    const std::size_t started = threads_started() - before;
    const std::size_t threads =
        std::min<std::size_t>(resolve_jobs(c.jobs), std::max<std::size_t>(c.count, 1));
    for (std::size_t i = 0; i < c.count; ++i)
      ASSERT_EQ(runs[i].load(), 1) << "index " << i << " jobs " << c.jobs;
    EXPECT_EQ(started, c.count == 0 ? 0 : threads - 1) << c.count << " pieces, jobs " << c.jobs;
    EXPECT_LE(ids.size(), threads) << c.count << " pieces, jobs " << c.jobs;
    if (c.jobs == 1) {
      EXPECT_EQ(ids, std::set<std::thread::id>{caller});
    }
  }
}

// A piece's exception reaches the caller after every thread has ended; on one thread the pieces
// after it are not started.
TEST(ThreadPool, FirstExceptionReachesTheCaller) {
  for (const unsigned jobs : {1u, 2u, 6u}) {
    std::vector<std::atomic<int>> runs(200);
    try {
      parallel_for(runs.size(), jobs, [&](std::size_t i) {
        runs[i].fetch_add(1);
        if (i == 3) throw std::domain_error("piece 3 failed");
        // Later pieces take long beside the throw, so that the other threads cannot finish them all
        // before the failure is seen.
        if (i > 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      });
      ADD_FAILURE() << "no exception, jobs " << jobs;
    } catch (const std::domain_error& e) {
      EXPECT_STREQ(e.what(), "piece 3 failed");
    }
    int total = 0;
    for (const auto& r : runs) {
      EXPECT_LE(r.load(), 1);
      total += r.load();
    }
    EXPECT_EQ(runs[3].load(), 1);
    if (jobs == 1) {
      EXPECT_EQ(total, 4) << "pieces after the failure ran";
    } else {
      EXPECT_LT(total, 200) << "jobs " << jobs << ": the failure did not stop the rest";
    }
  }
}

// The pool keeps its threads: a second call of the same size takes on the threads the first one
// started, and starts none.
TEST(ThreadPool, KeepsItsThreadsBetweenCalls) {
  auto run = [](unsigned jobs) {
    std::vector<std::atomic<int>> runs(256);
    parallel_for(runs.size(), jobs, [&](std::size_t i) {
      runs[i].fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    for (const auto& r : runs) ASSERT_EQ(r.load(), 1);
  };
  for (const unsigned jobs : {4u, 2u, 4u}) {
    run(jobs);  // the pool holds at least jobs - 1 threads from here on
    const std::size_t threads = pool_threads();
    const std::size_t taken = threads_started();
    for (int again = 0; again < 3; ++again) run(jobs);
    EXPECT_EQ(pool_threads(), threads) << "jobs " << jobs << ": a repeated call started threads";
    EXPECT_EQ(threads_started() - taken, 3 * (jobs - 1)) << "jobs " << jobs;
  }
}

// A call made from inside a piece never waits for a thread busy with the call around it: nested
// calls finish, every index of each once, on no more threads than the calls asked for together.
TEST(ThreadPool, CallsInsidePiecesFinish) {
  constexpr std::size_t kOuter = 6, kInner = 40;
  constexpr unsigned kJobs = 3;
  std::vector<std::atomic<int>> runs(kOuter * kInner);
  const std::size_t before = threads_started();
  const std::size_t threads_before = pool_threads();
  parallel_for(kOuter, kJobs, [&](std::size_t o) {
    parallel_for(kInner, kJobs, [&](std::size_t i) {
      runs[o * kInner + i].fetch_add(1);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    });
  });
  for (std::size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k].load(), 1) << k;
  EXPECT_EQ(threads_started() - before, (kJobs - 1) * (1 + kOuter));
  // At most the outer call's helpers and, for each of the kJobs threads running an outer piece at
  // a time, its inner call's helpers are new; the six inner calls share them.
  EXPECT_LE(pool_threads() - threads_before, (kJobs - 1) * (1 + kJobs));
}

#if defined(__linux__)
// A child forked after the pool started threads has none of them; its calls start its own.
TEST(ThreadPool, AForkedChildRunsOnItsOwnThreads) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer cannot start threads in a child forked from several";
#endif
  parallel_for(64, 4, [](std::size_t) {});
  ASSERT_GE(pool_threads(), 3u);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::vector<std::atomic<int>> runs(500);
    parallel_for(runs.size(), 4, [&](std::size_t i) { runs[i].fetch_add(1); });
    const bool each_once =
        std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r.load() == 1; });
    std::_Exit(each_once ? 0 : 1);
  }
  int status = 0;
  // A child that hung on the parent's vanished threads would never end: give it a bound.
  for (int waited = 0; waited < 200 && waitpid(child, &status, WNOHANG) == 0; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the forked child's parallel_for did not finish";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child ran an index other than once";
}
#endif

}  // namespace
}  // namespace torvek

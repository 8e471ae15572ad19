#include "torvek/thread_pool.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#endif

namespace torvek {
namespace {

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

namespace {

// One call's pieces, shared by its caller and the pool threads it took on.
struct Task {
  const std::function<void(std::size_t)>& piece;
  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  std::mutex done_mutex;
  std::condition_variable done;
  unsigned helping = 0;  // pool threads still working on it

  Task(const std::function<void(std::size_t)>& p, std::size_t n) : piece(p), count(n) {}

  void work() {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      try {
        piece(i);
      } catch (...) {
        const std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        next.store(count);  // pieces not yet taken are not started
      }
    }
  }
};

// The process's worker threads. A call takes on idle ones, and starts a new one only when none is
// idle: so the threads are started once and kept, and a call made from inside a piece (a batch's
// job running its periods on threads) never waits for a thread that is busy with the call around
// it, which could not finish first. Between calls the threads wait, each on its own condition.
class Pool {
 public:
  // Hands `task` to `helpers` threads; returns how many took it (fewer only when the system has no
  // more threads to give).
  unsigned hire(Task& task, unsigned helpers) {
    const std::lock_guard lock(mutex_);
    unsigned hired = 0;
    for (; hired < helpers; ++hired) {
      Worker* w = nullptr;
      if (!idle_.empty()) {
        w = idle_.back();
        idle_.pop_back();
      } else {
        w = start_worker();
        if (w == nullptr) break;  // the ones running, and the caller, take every piece
      }
      {
        const std::lock_guard task_lock(task.done_mutex);
        ++task.helping;
      }
      w->task = &task;
      w->wake.notify_one();
    }
    hires_ += hired;
    return hired;
  }

  std::size_t created() {
    const std::lock_guard lock(mutex_);
    return workers_.size();
  }
  std::size_t hires() {
    const std::lock_guard lock(mutex_);
    return hires_;
  }

  // Around fork(): the child has none of the parent's threads, so it forgets them and starts its
  // own when it needs them. The pool's lock is held across the fork so that the child never
  // inherits it taken.
  void before_fork() { mutex_.lock(); }
  void after_fork_in_parent() { mutex_.unlock(); }
  void after_fork_in_child() {
    for (auto& w : workers_) (void)w.release();  // their threads are gone; their state is not ours
    workers_.clear();
    idle_.clear();
    mutex_.unlock();
  }

 private:
  struct Worker {
    std::condition_variable wake;
    Task* task = nullptr;
  };

  // Called with mutex_ held. Null when no thread (or no memory for one) is to be had: the call then
  // runs on the threads it has, never failing for want of another.
  Worker* start_worker() {
    try {
      auto w = std::make_unique<Worker>();
      workers_.reserve(workers_.size() + 1);  // so that nothing can throw once the thread runs
      std::thread(&Pool::run, this, w.get()).detach();
      workers_.push_back(std::move(w));
      return workers_.back().get();
    } catch (...) {
      return nullptr;
    }
  }

  void run(Worker* self) {
    std::unique_lock lock(mutex_);
    for (;;) {
      self->wake.wait(lock, [&] { return self->task != nullptr; });
      Task& task = *self->task;
      lock.unlock();
      task.work();
      // Idle again before the caller can return, so that its next call finds this thread.
      lock.lock();
      self->task = nullptr;
      idle_.push_back(self);
      lock.unlock();
      {
        // Signalled under the task's lock: once the caller sees helping 0 it may end the task,
        // and this thread touches it no more.
        const std::lock_guard task_lock(task.done_mutex);
        if (--task.helping == 0) task.done.notify_one();
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Worker*> idle_;
  std::size_t hires_ = 0;
};

// Never destroyed: the threads wait for work until the process ends, and a static destructor that
// runs parallel_for still finds the pool.
Pool& pool() {
  static Pool* const p = [] {
    auto* made = new Pool;
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    pthread_atfork([] { pool().before_fork(); }, [] { pool().after_fork_in_parent(); },
                   [] { pool().after_fork_in_child(); });
#endif
    return made;
  }();
  return *p;
}

}  // namespace

void parallel_for(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& piece) {
  if (count == 0) return;
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(resolve_jobs(jobs), count));
  Task task(piece, count);
  if (threads > 1) pool().hire(task, threads - 1);
  task.work();
  {
    std::unique_lock lock(task.done_mutex);
    task.done.wait(lock, [&] { return task.helping == 0; });
  }
  if (task.failure) std::rethrow_exception(task.failure);
}

std::size_t threads_started() { return pool().hires(); }

std::size_t pool_threads() { return pool().created(); }


}  // namespace torvek

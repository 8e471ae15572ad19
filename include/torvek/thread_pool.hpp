// The one way work is shared out over threads in this library and its front ends: pieces of work
// numbered 0 .. count-1, each taken by the next free thread, each writing its result at its own
// index, so results never depend on how many threads ran or in which order they finished.
//
// The default number of threads is the number of cores the process may actually use: the CPUs of
// its affinity mask (taskset, a container's cpuset), lowered to a CPU quota of its control group
// (a container's --cpus) where one is set. The hardware's thread count can be far higher than
// either, and threads beyond them only take turns on the same cores.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace torvek {

// The files in which a control group states its CPU quota. A path left empty, or naming a file that
// does not exist, is not read.
struct CpuQuotaFiles {
  std::filesystem::path cpu_max;  // cgroup v2 cpu.max: "QUOTA PERIOD", or "max PERIOD" for none
  std::filesystem::path
      cfs_quota;  // cgroup v1 cpu.cfs_quota_us: microseconds per period, -1 for none
  std::filesystem::path cfs_period;  // cgroup v1 cpu.cfs_period_us
};

// Where this process's control group states its quota: the cgroup v2 cpu.max of its own group (from
// /proc/self/cgroup) when there is one, otherwise the one at the mount's root, and the cgroup v1
// cpu controller's files.
CpuQuotaFiles process_cpu_quota_files();

// Whole cores a quota allows, rounded up (150000 per 100000 us is 2 cores, 50000 per 100000 is 1);
// nullopt for no quota ("max", -1) and for text that is not a quota.
std::optional<unsigned> cores_of_cpu_max(std::string_view cpu_max);
std::optional<unsigned> cores_of_cfs_quota(std::string_view quota, std::string_view period);

// The CPUs in the calling thread's affinity mask (the hardware's thread count where the mask cannot
// be read), at least 1.
unsigned affinity_cores();

// affinity_cores(), lowered to the quota read from `files` where they hold one; at least 1. The v2
// file is read first; the v1 pair only when the v2 file gives no quota.
unsigned usable_cores(const CpuQuotaFiles& files);

// The default thread count of every pool: usable_cores(process_cpu_quota_files()), worked out on
// the first call and kept (1 in the web page, which computes on one thread).
unsigned default_jobs();

// `jobs`, or default_jobs() for 0.
unsigned resolve_jobs(unsigned jobs);

// Runs piece(i) once for every i in [0, count) on up to `jobs` threads (0: default_jobs()), never
// more threads than pieces; the calling thread is one of them, so jobs 1 takes on no other thread.
// The others are the process's pool threads: started the first time they are needed and kept,
// waiting, for the calls after (a call made while every pool thread is busy starts one more, so
// calls made from inside pieces never wait for each other). A piece that throws stops pieces not
// yet started; the first exception is rethrown here once every thread has left the call. Pieces
// that share state beyond their own index must guard it themselves.
void parallel_for(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& piece);

// Pool threads parallel_for calls have taken on in this process so far, one per thread and call
// (the calling threads not counted): lets a caller, or a test, see how many threads a run used.
std::size_t threads_started();

// Pool threads this process has started: they are kept, so repeated calls add none.
std::size_t pool_threads();

}  // namespace torvek

// Scaling over threads: N threads, each with its own instance, read the same text at once; the
// aggregate throughput is N texts over the time from the common start to the last one's end.
// Each thread's CPU time is taken too: when it stays at one thread's, the threads do not slow
// each other down inside the module, and a shortfall in throughput is cores the machine lacks.
#include "bench/scaling.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/bench_host.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Together {
    double seconds;     // from the moment all threads are ready to the end of the last text
    double cpuPerText;  // CPU seconds of one thread's text, the mean over the threads
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

Together RunTogether(const std::string &text, int threads) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<double> cpu(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            double before = ThreadCpuSeconds();
            RunPipeline(text, "sentence", nullptr, HostKind::kPlainMalloc);
            cpu[static_cast<size_t>(t)] = ThreadCpuSeconds() - before;
        });
    while (ready.load() < threads) std::this_thread::yield();
    auto start = Clock::now();
    go.store(true);
    for (std::thread &worker : workers) worker.join();
    Together run{std::chrono::duration<double>(Clock::now() - start).count(), 0};
    for (double seconds : cpu) run.cpuPerText += seconds / threads;
    return run;
}

// The one-minute load average, or -1 where /proc/loadavg cannot be read.
double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = -1;
    if (!(in >> load)) return -1;
    return load;
}

}  // namespace

void PrintThreadScaling(const std::string &text, int rounds) {
    const unsigned cores = std::thread::hardware_concurrency();
    const double loadBefore = LoadAverage();
    const int counts[] = {1, 2, 4, 8};
    std::printf("\nThreads, each with its own instance on the %.1f MB corpus at once (sentence mode, plain malloc "
                "host, best of %d):\n\n",
                text.size() / 1e6, rounds);
    std::printf("| threads | aggregate MB/s | x one thread | CPU s per text | x one thread |\n"
                "|---------|----------------|--------------|----------------|--------------|\n");
    // The rounds go through every thread count in turn, so that a busy spell on a shared machine
    // falls on all counts alike rather than on one.
    double best[4] = {}, cpu[4] = {};
    for (int round = 0; round < rounds; ++round)
        for (int c = 0; c < 4; ++c) {
            Together run = RunTogether(text, counts[c]);
            double mbs = counts[c] * text.size() / 1e6 / run.seconds;
            if (mbs > best[c]) best[c] = mbs, cpu[c] = run.cpuPerText;
        }
    const double single = best[0], singleCpu = cpu[0], eightTimes = best[3] / single;
    for (int c = 0; c < 4; ++c)
        std::printf("| %7d | %14.1f | %12.2f | %14.3f | %12.2f |\n", counts[c], best[c], best[c] / single, cpu[c],
                    cpu[c] / singleCpu);
    std::printf("\nScaling: 8 threads %.2f x one thread (target 6 with 8 free cores: %s); %u cores, load average "
                "%.1f before and %.1f after\n",
                eightTimes, eightTimes >= 6 ? "holds" : "misses", cores, loadBefore, LoadAverage());
}

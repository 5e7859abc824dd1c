// Choosing the processor the benchmark runs on (Linux; elsewhere the run stays where it is).
#include "bench/cpu_choice.h"

#include <algorithm>
#include <cstdio>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

#if defined(__linux__)
cpu_set_t gAllowed;  // what the process could use before the choice
// Set once gAllowed holds a real mask; until then LeaveCpu does nothing, as the zeroed set names
// no processor.
bool gSaved = false;

// Pid 0 is the calling thread: threads it starts later inherit the single-processor mask, those
// already running keep theirs.
bool RunOn(int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return sched_setaffinity(0, sizeof one, &one) == 0;
}
#endif

}  // namespace

CpuChoice PinToFastestCpu(const std::function<double()> &probe) {
    CpuChoice choice;
#if defined(__linux__)
    if (sched_getaffinity(0, sizeof gAllowed, &gAllowed) != 0) return choice;
    gSaved = true;
    double best = 0, worst = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &gAllowed) || !RunOn(cpu)) continue;
        double seconds = probe();
        // The least of three probes counts, so 0.30, 0.21 and 0.22 s give 0.21 and a passing
        // interruption drops out.
        for (int i = 0; i < 2; ++i) seconds = std::min(seconds, probe());
        // The first candidate sets both best and worst, whose starting zeros are no measurements;
        // on a tie the lower number stays.
        if (choice.candidates == 0 || seconds < best) {
            best = seconds;
            choice.cpu = cpu;
        }
        worst = choice.candidates == 0 ? seconds : std::max(worst, seconds);
        ++choice.candidates;
    }
    // The loop ends on the last processor tried, so the thread must still move to the chosen one.
    if (choice.candidates > 1 && RunOn(choice.cpu)) {
        choice.pinned = true;
        choice.fastest = best;
        choice.slowest = worst;
    } else {
        LeaveCpu();
    }
#else
    (void)probe;
#endif
    return choice;
}

void LeaveCpu() {
#if defined(__linux__)
    if (gSaved) sched_setaffinity(0, sizeof gAllowed, &gAllowed);
#endif
}

void ReturnToCpu(const CpuChoice &choice) {
#if defined(__linux__)
    if (choice.pinned) RunOn(choice.cpu);
#else
    (void)choice;
#endif
}

std::string DescribeCpuChoice(const CpuChoice &choice) {
    char line[160];
    // Unpinned choices keep fastest at 0, so returning here also avoids dividing by it below.
    if (!choice.pinned) return "not pinned to a processor";
    std::snprintf(line, sizeof line, "processor %d, the fastest of %d for the two anchors on 1 MB (%.2f x the slowest)",
                  choice.cpu, choice.candidates, choice.slowest / choice.fastest);
    return line;
}

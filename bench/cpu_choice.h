// The processor the benchmark runs on: the one of those it may use where a probe runs fastest,
// so that every figure of a run comes from one processor, and from its best one. On the virtual
// machines this runs on, some processors run the same code at two thirds of the speed of others,
// and which ones changes from minute to minute; a run that moves between them mixes their speeds.
#pragma once

#include <functional>
#include <string>

struct CpuChoice {
    bool pinned = false;  // false where processors cannot be chosen, or with one to choose from
    int cpu = -1;
    int candidates = 0;
    double fastest = 0, slowest = 0;  // the probe's best seconds on the chosen and the slowest one
};

// Runs probe (which returns seconds) three times on each processor and stays on the fastest.
CpuChoice PinToFastestCpu(const std::function<double()> &probe);

// Every processor the process could use before the choice again, and back to the choice.
void LeaveCpu();
void ReturnToCpu(const CpuChoice &choice);

// "processor 3, the fastest of 15 for the two anchors on 1 MB (1.52 x the slowest)", or that
// the run is not pinned.
std::string DescribeCpuChoice(const CpuChoice &choice);

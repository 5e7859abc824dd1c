// The inputs a replay without libFuzzer runs: named files, or every file of named folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The paths of the command line from argv[1] on: a file as it is, a folder as its files in name
// order; names starting with "." (such as .gitkeep) are not inputs.
std::vector<std::filesystem::path> ReplayInputs(int argc, char **argv);

// The bytes of an input; false, with "replay: cannot read PATH" on standard error, when it cannot
// be read.
bool ReadReplayInput(const std::filesystem::path &input, std::string &bytes);

// The fuzzer's seed inputs, made from the module tests' texts.
#pragma once

#include <string>
#include <utility>
#include <vector>

// File name and content of every seed of fuzz/corpus/.
std::vector<std::pair<std::string, std::string>> SeedInputs();

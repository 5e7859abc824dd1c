// The walk over the replay's files and folders, and the reading of one input.
#include "fuzz/replay_inputs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::vector<fs::path> ReplayInputs(int argc, char **argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        fs::path path = argv[i];
        // A path that does not exist is no directory either, so it joins the list and fails later
        // in ReadReplayInput.
        if (!fs::is_directory(path)) {
            inputs.push_back(path);
            continue;
        }
        std::vector<fs::path> files;
        // Only the folder's direct entries are looked at; subfolders are not entered.
        for (const auto &entry : fs::directory_iterator(path))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
        // Directory iteration has no fixed order, so sorting makes runs repeatable. It covers one
        // folder at a time: arguments "z a/" give z first, then a's files.
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

bool ReadReplayInput(const fs::path &input, std::string &bytes) {
    // Binary mode keeps line ends and Ctrl-Z bytes unchanged on Windows.
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", input.string().c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

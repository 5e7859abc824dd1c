// Replays the input layer's fuzz inputs without libFuzzer: files, or every file of folders.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/replay_inputs.h"

// Feeds each input's bytes to the fuzz target linked in; a broken invariant aborts the process
// there, so the closing message appears only after every input has passed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs = ReplayInputs(argc, argv);
    for (const fs::path &input : inputs) {
        std::string bytes;
        if (!ReadReplayInput(input, bytes)) return 1;
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    std::printf("replay: %zu inputs of the input layer, all held\n", inputs.size());
    // Folders without usable files give an empty list, and a replay that ran nothing counts as
    // failed.
    return inputs.empty() ? 1 : 0;
}

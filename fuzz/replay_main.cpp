// Replays fuzz inputs without libFuzzer (files, or every file of folders), or writes the seeds.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/replay_inputs.h"
#include "fuzz/seed_corpus.h"

// Either writes the built-in seeds to a folder or runs the linked fuzz target over the inputs
// named. In a replay each input is read whole, named on standard error and then run. The first
// unreadable input stops the replay with status 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

namespace {

int WriteSeeds(const fs::path &folder) {
    fs::create_directories(folder);
    for (const auto &[name, bytes] : SeedInputs()) {
        // Opening truncates, so an existing seed of the same name is replaced.
        std::ofstream out(folder / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open also makes the write fail, so this one test covers both.
        if (!out) {
            std::fprintf(stderr, "replay: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    std::printf("replay: %zu seeds written to %s\n", SeedInputs().size(), folder.c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    // Needs exactly three words; with the folder left out, "--write-seeds" is taken as an input
    // path.
    if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) return WriteSeeds(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...  |  %s --write-seeds FOLDER\n", argv[0], argv[0]);
        return 2;
    }
    size_t replayed = 0;
    for (const fs::path &input : ReplayInputs(argc, argv)) {
        std::string bytes;
        if (!ReadReplayInput(input, bytes)) return 1;
        std::fprintf(stderr, "replay: %s\n", input.c_str());  // names the input if it aborts
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        ++replayed;
    }
    std::printf("replay: %zu inputs replayed, all invariants held\n", replayed);
    // An empty folder replays 0 inputs and still answers success.
    return 0;
}

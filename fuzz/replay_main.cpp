// Replays fuzz inputs without libFuzzer (files, or every file of folders), or writes the seeds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/seed_corpus.h"

// Each path on the command line is expanded to a list of files, and the bytes of each file go to
// the entry point libFuzzer would call, one case after another in this process. A broken invariant
// aborts inside that call, so the closing line is reached only when no case aborted. With
// --write-seeds and a folder, the generated seeds are written there and nothing is replayed. The
// exit status is 1 for a file that cannot be read or written and 2 for missing arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fs = std::filesystem;

namespace {

int WriteSeeds(const fs::path &folder) {
    fs::create_directories(folder);
    for (const auto &[name, bytes] : SeedInputs()) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "replay: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    std::printf("replay: %zu seeds written to %s\n", SeedInputs().size(), folder.c_str());
    return 0;
}

// Inputs in a stable order; names starting with "." (such as .gitkeep) are not inputs.
std::vector<fs::path> Inputs(int argc, char **argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        fs::path path = argv[i];
        // A path that does not exist is no directory either, so it is kept here and reported when
        // main fails to open it.
        if (!fs::is_directory(path)) {
            inputs.push_back(path);
            continue;
        }
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(path))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
        // directory_iterator promises no order. Each folder is sorted on its own, and the
        // arguments keep their command-line order.
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0) return WriteSeeds(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...  |  %s --write-seeds FOLDER\n", argv[0], argv[0]);
        return 2;
    }
    size_t replayed = 0;
    for (const fs::path &input : Inputs(argc, argv)) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
            return 1;
        }
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay: %s\n", input.c_str());  // names the input if it aborts
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        ++replayed;
    }
    std::printf("replay: %zu inputs replayed, all invariants held\n", replayed);
    return 0;
}

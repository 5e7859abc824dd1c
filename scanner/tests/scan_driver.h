// A test driver that runs a TextScanner over a text served by the test host and renders its chunks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scanner/input_stream.h"
#include "scanner/text_scanner.h"
#include "tests/host/test_host.h"

// One chunk as a line: the scan result, the text, then every marker as
// KIND(srcStart+srcLen,outStart+outLen)=value, e.g. 1 "Hi." CHUNK(0+3,0+3)=0 WORD(0+3,0+3)=0
std::string RenderChunk(int result, const TextBuffer *text, const Marker *markers);

class ScanDriver {
public:
    ScanDriver();
    ~ScanDriver();

    // Starts a text as the instance does (full reset, bind, set input); the host serves it in
    // the given pieces, with a "no text now" answer before each piece after the first if stall.
    void Start(const std::string &text, const std::vector<size_t> &pieces = {}, bool stall = false);
    // One scan call; the chunk is rendered into rendered (left alone on -1), and its text
    // appended to delivered.
    int ScanOnce(std::string *rendered = nullptr);
    // Scans until the input has ended and a chunk comes back empty. Chunks are rendered one per
    // line; the closing empty chunk is left out when it holds nothing but its MK_CHUNK marker.
    std::string ScanAll();
    // Start and ScanAll.
    std::string Run(const std::string &text, const std::vector<size_t> &pieces = {}, bool stall = false);

    // Destroys the scanner (it releases everything it holds) and checks the host's allocator.
    void Finish();

    TestHost host;
    ResourceTable table{};
    InputStream input;
    std::unique_ptr<TextScanner> scanner;

    // Of the last ScanAll.
    std::string delivered;            // every chunk's text, in order
    std::vector<std::string> texts;   // each chunk's text
    std::vector<uint32_t> chunkEnds;  // each chunk's MK_CHUNK value (99 when it has none)
    std::vector<int> results;
    long waits = 0;              // -1 answers seen
    bool endMatchesText = true;  // the last chunk's end position equals the text delivered
    bool chunksAligned = true;   // every chunk's MK_CHUNK marker starts and ends on its text
    size_t lastMarkerCount = 0;  // markers of the last chunk
};

// The piece sizes every scanner case runs with; 0 means the whole text at once.
const std::vector<size_t> &PieceSizes();

// Runs text on a fresh driver with every piece size of PieceSizes(), with and without stalls;
// prepare, when given, runs after Start. Every run must render expected, keep each chunk's
// MK_CHUNK marker on the chunk's own text, and leave no block behind.
void ExpectChunks(const std::string &text, const std::string &expected,
                  const std::function<void(ScanDriver &)> &prepare = nullptr);

// An input and the chunks it scans into, one rendered chunk a line.
struct ScanCase {
    std::string input;
    std::string chunks;
};

// ExpectChunks for every case.
inline void ExpectAll(const std::vector<ScanCase> &cases) {
    for (const ScanCase &c : cases) ExpectChunks(c.input, c.chunks);
}

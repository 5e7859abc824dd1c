// Scanner: the text scanner as the instance holds it, opaque, so that no flex header reaches it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/chunk_summary.h"
#include "core/marker.h"
#include "core/resources.h"
#include "core/text_buffer.h"
#include "scanner/input_stream.h"

// What one scan call fills: the chunk's text is appended, the marker list and the summary
// overwritten.
struct ScanTarget {
    TextBuffer *text;
    MarkerList *markers;
    ChunkSummary summary;
};

// Results of Scan, and of the rules' actions within it.
enum ScanResult : int {
    kScanFailed = -100,  // an internal failure: the raw-input buffer cannot be had
    kScanWaiting = -1,   // the input has nothing now
    kScanInputEnd = 0,
    kScanSentenceEnd = 1,
    kScanLineEnd = 2,
    kKeepScanning = 100,  // an action's result that lets the scan call go on
};

class TextScanner;

// The flex-generated scanner lives in storage of the instance's own: no allocation of its own,
// and nothing of flex in this header. Each member passes the call on (see TextScanner).
class Scanner {
public:
    Scanner();
    ~Scanner();
    Scanner(const Scanner &) = delete;
    Scanner &operator=(const Scanner &) = delete;

    // The scan call: hands over at most one chunk; kScanWaiting when the input has nothing now,
    // kScanFailed on an internal failure.
    int Scan(ScanTarget &target);
    void InstallResources(const ResourceTable &table);
    void SetInput(InputStream *input);
    void Reset(bool fullReset);
    void ApplyReadSettings(int32_t spellMode, int32_t spellOn, int32_t pronOn, int32_t readMode);
    bool InputEnded() const;

    // Room for a TextScanner (checked where it is built).
    static constexpr size_t kStorage = 2048;

private:
    TextScanner &Get();
    const TextScanner &Get() const;
    alignas(std::max_align_t) unsigned char storage[kStorage];
};

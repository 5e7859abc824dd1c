// TextScanner: the flex-generated tokenizer with its chunk state and chunk assembly.
#pragma once

// The generated scanner has included FlexLexer.h already, in its own way.
#ifndef FLEX_SCANNER
#include <FlexLexer.h>
#endif

#include <cstdint>

#include "core/marker.h"
#include "core/resources.h"
#include "core/text_buffer.h"
#include "interface/input_stream.h"

// What one scan call fills: the chunk's text is appended, the marker list overwritten.
struct ScanTarget {
    TextBuffer *text;
    MarkerList *markers;
};

// Results of Scan (besides -1, "no input now").
enum ScanResult : int { kScanWaiting = -1, kScanInputEnd = 0, kScanSentenceEnd = 1, kScanLineEnd = 2 };

class TextScanner : public yyFlexLexer {
public:
    TextScanner();
    ~TextScanner() override;

    // The scan call: hands over at most one chunk; kScanWaiting when the input has nothing now.
    // Internal failures (the raw-input buffer cannot be had) come back as kScanFailed.
    int Scan(ScanTarget &target);
    static constexpr int kScanFailed = -100;

    void InstallResources(const ResourceTable &table);
    // Makes input the scanner's input: buffered raw input is discarded, the next scan refills.
    void SetInput(InputStream *input);
    void Reset(bool fullReset);
    void ApplyReadSettings(int32_t spellMode, int32_t spellOn, int32_t pronOn, int32_t readMode);
    // True once the input stream has reported the end of the text.
    bool InputEnded() const;

    int yylex() override;

private:
    InputStream *input_ = nullptr;
    ResourceTable resources_{};
};

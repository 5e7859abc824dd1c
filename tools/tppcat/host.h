// The engine side of the module: allocator, reader, event allocator and user dictionary callbacks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quilla60.h"
#include "quilla60_input.h"
#include "tools/host-kit/callback_table.h"
#include "tools/tppcat/user_dictionary_file.h"

struct ReaderOptions {
    size_t piece = 0;    // bytes per answer; 0: as many as the module asks for
    bool stall = false;  // answer "no text now" once before every piece after the first
};

// The host is its own table for stdOpen (callbacks, userData): every role filled in, the user
// dictionary when there is one; user data points at this host.
class Host : public host_kit::CallbackTable {
public:
    Host(const ReaderOptions &reader, const UserDictionary *dictionary, FILE *trace);
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;
    ~Host();

    // --- reader ---
    void SetText(const std::string &bytes);  // the next text, served from its start
    size_t Served() const { return served_; }  // bytes of the text the reader has handed over
    // Whether the reader answered "no text now", or served only Ctrl-Z bytes (which the module
    // strips), since the last call of this function.
    bool TakeNoTextAnswer();
    // The input layer between the text and the module (null: the module reads the text itself).
    // Its reader pulls the text through PullFromText.
    void SetLayer(tppin_source *layer) { layer_ = layer; }
    // Every byte the reader hands the module from now on, through the layer or not, is appended
    // to into (null: none is kept).
    void RecordModuleInput(std::string *into) { recording_ = into; }
    static int32_t TPP_CDECL PullFromText(void *host, void *buffer, size_t capacity, size_t *count);

    // --- memory the module allocated through allocate and reallocate ---
    bool OwnsBlock(const void *block) const { return blocks_.count(const_cast<void *>(block)) != 0; }
    size_t LiveBlocks() const { return blocks_.size(); }
    size_t LiveBytes() const { return liveBytes_; }
    size_t PeakLiveBytes() const { return peakLiveBytes_; }

    // --- event records from newEvent ---
    bool OwnsEvent(const OutputEvent *event) const { return events_.count(const_cast<OutputEvent *>(event)) != 0; }
    void FreeEvent(OutputEvent *event);
    size_t LiveEvents() const { return events_.size(); }
    void FreeAllEvents();  // records the module took and never delivered

    // Faults of the module seen inside a callback (freeing a foreign block, a bad reader count);
    // the session reports the first one once the export returns.
    const std::vector<std::string> &Faults() const { return faults_; }

private:
    void *Allocate(uint32_t size, int32_t flags);
    void *Reallocate(void *block, uint32_t size);
    void Free(void *block);
    int32_t Read(char *buffer, int32_t *count);
    int32_t ReadForModule(char *buffer, int32_t *count);  // through the layer when there is one
    OutputEvent *NewEvent();
    int32_t Lookup(const char *word, char *answer, uint16_t *answerLength);
    void Track(void *block, size_t size);
    size_t PieceLength(size_t capacity) const;

    ReaderOptions reader_;
    const UserDictionary *dictionary_;
    FILE *trace_;

    std::string text_;
    size_t served_ = 0;
    std::string *recording_ = nullptr;
    bool stallDue_ = false, noTextAnswered_ = false;
    tppin_source *layer_ = nullptr;

    std::unordered_map<void *, size_t> blocks_;
    size_t liveBytes_ = 0, peakLiveBytes_ = 0;
    std::unordered_set<OutputEvent *> events_;
    std::vector<std::string> faults_;
};

// The host callbacks: counted memory, a reader that serves pieces, zeroed events, the dictionary.
#include "tools/tppcat/host.h"

#include <cstdlib>
#include <cstring>

#include "tools/host-kit/visible.h"

using host_kit::Through;
using host_kit::Visible;

// The dictionary and the trace file are borrowed and must outlive the host. Lookup is registered
// only when there is a dictionary, which is why it uses dictionary_ without a test.
Host::Host(const ReaderOptions &reader, const UserDictionary *dictionary, FILE *trace)
    : CallbackTable(this), reader_(reader), dictionary_(dictionary), trace_(trace) {
    SetReader(Through<&Host::ReadForModule>);
    SetAllocate(Through<&Host::Allocate>);
    SetReallocate(Through<&Host::Reallocate>);
    SetFree(Through<&Host::Free>);
    SetNewEvent(Through<&Host::NewEvent>);
    SetEventCompanion();
    if (dictionary_) SetUserDictionary(Through<&Host::Lookup>);
}

// Frees whatever the module still holds, so the module must not touch its blocks or events
// afterwards.
Host::~Host() {
    for (auto &block : blocks_) std::free(block.first);
    FreeAllEvents();
}

// Clearing stallDue_ means that the first piece of a new text comes without a stall, even if the
// previous text was left with one due. The layer and the recording stay as they were set.
void Host::SetText(const std::string &bytes) {
    text_ = bytes;
    served_ = 0;
    stallDue_ = false;
    noTextAnswered_ = false;
}

bool Host::TakeNoTextAnswer() {
    bool answered = noTextAnswered_;
    noTextAnswered_ = false;
    return answered;
}

// The module strips Ctrl-Z bytes from the end of every piece, so a piece must not end in one
// unless the text does: the text would lose bytes that the whole text keeps. Such a piece is
// stretched over the Ctrl-Z run to the next byte, or cut before the run where that does not fit.
size_t Host::PieceLength(size_t capacity) const {
    // Read calls this only with text left and a positive capacity, so rest and n are at least 1
    // and the index length - 1 below is valid.
    size_t rest = text_.size() - served_;
    size_t n = rest < capacity ? rest : capacity;
    if (reader_.piece > 0 && reader_.piece < n) n = reader_.piece;
    // A length equal to rest is exempt: Ctrl-Z bytes that end the whole text may end its last
    // piece.
    auto endsInCtrlZ = [&](size_t length) { return length < rest && text_[served_ + length - 1] == '\x1a'; };
    if (!endsInCtrlZ(n)) return n;
    // Take "ab", two Ctrl-Z, "cd" and a piece size of 3. With capacity 10 the piece grows from 3
    // to 5 and ends in "c". With capacity 4 it still ends in Ctrl-Z at 4, so it is cut back to the
    // 2 bytes "ab".
    size_t stretched = n;
    while (stretched < capacity && endsInCtrlZ(stretched)) ++stretched;
    if (!endsInCtrlZ(stretched)) return stretched;
    size_t cut = n;
    while (cut > 0 && text_[served_ + cut - 1] == '\x1a') --cut;
    // A piece that is all Ctrl-Z would be cut to nothing and reading would never advance, so it
    // goes out as it is and Read notes it in noTextAnswered_.
    return cut > 0 ? cut : n;
}

int32_t Host::ReadForModule(char *buffer, int32_t *count) {
    int32_t status = TPP_READ_END;
    // Without a layer, Read checks the arguments itself. With one, they are checked here before
    // the layer sees them, so a bad call is recorded as a fault in both cases.
    if (!layer_) {
        status = Read(buffer, count);
    } else if (!count || !buffer || *count <= 0) {
        faults_.push_back("the module called the reader with a buffer of " +
                          std::string(count ? std::to_string(*count) : "no") + " bytes");
        return TPP_READ_END;
    } else {
        status = tppin_read_text(layer_, buffer, count);
    }
    // By now *count holds the bytes delivered, no longer the capacity. Recording after either path
    // keeps what the module receives, not what the layer pulled.
    if (status == TPP_OK && recording_) recording_->append(buffer, static_cast<size_t>(*count));
    return status;
}

int32_t TPP_CDECL Host::PullFromText(void *host, void *buffer, size_t capacity, size_t *count) {
    // Capped at 2^30 so that the size fits the signed 32-bit count; a larger request just gets a
    // shorter piece.
    int32_t n = static_cast<int32_t>(capacity < (1u << 30) ? capacity : (1u << 30));
    int32_t status = static_cast<Host *>(host)->Read(static_cast<char *>(buffer), &n);
    *count = status == TPP_OK ? static_cast<size_t>(n) : 0;
    return status;
}

int32_t Host::Read(char *buffer, int32_t *count) {
    if (!count || !buffer || *count <= 0) {
        faults_.push_back("the module called the reader with a buffer of " +
                          std::string(count ? std::to_string(*count) : "no") + " bytes");
        return TPP_READ_END;
    }
    // Tested before the stall, so the last piece is followed directly by the end of the text.
    if (served_ >= text_.size()) {
        if (trace_) std::fprintf(trace_, "trace: reader: end of text\n");
        return TPP_READ_END;
    }
    // Cleared as it is answered, so the next call serves a piece; each piece served with the stall
    // option sets it again.
    if (stallDue_) {
        stallDue_ = false;
        noTextAnswered_ = true;
        if (trace_) std::fprintf(trace_, "trace: reader: no text now\n");
        return TPP_READ_NO_INPUT;
    }
    size_t n = PieceLength(static_cast<size_t>(*count));
    // A piece of nothing but Ctrl-Z bytes reaches the module as nothing, like "no text now".
    if (text_.find_first_not_of('\x1a', served_) >= served_ + n) noTextAnswered_ = true;
    std::memcpy(buffer, text_.data() + served_, n);
    served_ += n;
    *count = static_cast<int32_t>(n);
    stallDue_ = reader_.stall;
    if (trace_) std::fprintf(trace_, "trace: reader: %zu bytes\n", n);
    return TPP_OK;
}

void Host::Track(void *block, size_t size) {
    blocks_[block] = size;
    liveBytes_ += size;
    if (liveBytes_ > peakLiveBytes_) peakLiveBytes_ = liveBytes_;
}

void *Host::Allocate(uint32_t size, int32_t flags) {
    if (flags == TPP_ALLOC_MESSAGE_BUFFER && size != TPP_MESSAGE_BUFFER_SIZE)
        faults_.push_back("the module asked for a message buffer of " + std::to_string(size) + " bytes");
    // malloc(0) may return null, which would look like a lack of memory. The block is still
    // tracked with the size asked for, 0.
    void *block = std::malloc(size ? size : 1);
    if (block) Track(block, size);
    return block;
}

void *Host::Reallocate(void *block, uint32_t size) {
    if (!block) return Allocate(size, TPP_ALLOC_WORKING);
    auto known = blocks_.find(block);
    if (known == blocks_.end()) {
        faults_.push_back("the module reallocated a block that it never allocated");
        return nullptr;
    }
    size_t oldSize = known->second;
    void *grown = std::realloc(block, size ? size : 1);
    // A failed realloc leaves the old block valid, so its entry and the byte count must stay
    // untouched.
    if (!grown) return nullptr;
    // The old entry goes before Track adds the new one: realloc may return the same address, and
    // erasing afterwards would lose the grown block. Growing 100 bytes to 150 raises liveBytes_ by
    // 50.
    blocks_.erase(known);
    liveBytes_ -= oldSize;
    Track(grown, size);
    return grown;
}

void Host::Free(void *block) {
    if (!block) return;
    auto known = blocks_.find(block);
    if (known == blocks_.end()) {
        // An unknown pointer is recorded and never passed to std::free, where it would be
        // undefined behaviour.
        faults_.push_back("the module freed a block that it never allocated, or freed one twice");
        return;
    }
    liveBytes_ -= known->second;
    blocks_.erase(known);
    std::free(block);
}

OutputEvent *Host::NewEvent() {
    auto *event = static_cast<OutputEvent *>(std::calloc(1, sizeof(OutputEvent)));
    if (event) events_.insert(event);
    return event;
}

void Host::FreeEvent(OutputEvent *event) {
    // erase returns 0 for a record that is not in the set, so a foreign or already freed event is
    // left alone.
    if (events_.erase(event)) std::free(event);
}

void Host::FreeAllEvents() {
    for (OutputEvent *event : events_) std::free(event);
    events_.clear();
}

int32_t Host::Lookup(const char *word, char *answer, uint16_t *answerLength) {
    if (!word || !answer || !answerLength) {
        faults_.push_back("the module called the user dictionary with a null argument");
        return TPP_DICT_STOP;
    }
    auto entry = dictionary_->find(word);
    int32_t result = entry == dictionary_->end() ? TPP_DICT_NOT_FOUND : entry->second.result;
    // Only a found word writes to answer and answerLength; for other results the module's buffers
    // keep what they held.
    if (result == TPP_DICT_FOUND) {
        std::memcpy(answer, entry->second.answer.data(), entry->second.answer.size());
        *answerLength = static_cast<uint16_t>(entry->second.answer.size());
    }
    if (trace_) {
        std::string reply = result == TPP_DICT_FOUND ? " \"" + Visible(entry->second.answer) + "\"" : "";
        std::fprintf(trace_, "trace: user dictionary: \"%s\" -> %d%s\n", Visible(word).c_str(),
                     static_cast<int>(result), reply.c_str());
    }
    return result;
}

// One instance of the module for Python: its callback table, text feed, dictionary and commands.
#pragma once

#include <pybind11/pybind11.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "python/src/host_memory.h"
#include "python/src/message.h"
#include "python/src/text_feed.h"
#include "python/src/user_dictionary.h"
#include "tools/host-kit/callback_table.h"

namespace quilla60_py {

namespace py = pybind11;

// A refusal of the module: its status and what was asked. Raised in Python as quilla60.Error.
struct ModuleError {
    int32_t status;
    std::string what;
};

class Instance {
public:
    // With the GIL: opens an instance with the reader (see TextFeed) and the settings.
    // ahead: messages fetched in one call into the module (1 for an instance the caller drives).
    Instance(py::object reader, const std::string &readMode, py::object eventMask, py::object dictionary,
             bool ssml = false, int ahead = 1);
    ~Instance();
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    // The next message; NO_TEXT when the reader has nothing now; None at the end of the text.
    py::object GetMessage();
    // Iteration: messages until the end of the text or "no text now" (then Waiting() is true).
    py::object Next();
    bool Waiting() const { return waiting_; }

    void SetReader(py::object reader);  // a new text from the next message on
    py::object Reader() const;
    std::string ReadMode();
    void SetReadMode(const std::string &mode);
    uint32_t EventMask() const { return eventMask_; }
    void SetEventMask(py::object mask);
    void SetDictionary(py::object dictionary);  // None removes it; refused while a text is in progress
    py::object Dictionary() const;
    void Reset();
    void Close();
    bool Closed() const { return handle_ <= 0; }
    bool Ssml() const { return ssml_; }
    int32_t Handle() const { return handle_; }
    py::tuple Memory() const;  // (live, peak) bytes of working memory the module holds
    // Keeps every byte the module reads of this text in into (see TextFeed::RecordModuleInput).
    void RecordModuleInput(std::string *into) { feed_->RecordModuleInput(into); }

private:
    int32_t Read(char *buffer, int32_t *count) { return feed_->ReadText(buffer, count); }
    void *Allocate(uint32_t size, int32_t flags) { return memory_.Allocate(size, flags); }
    void *Reallocate(void *block, uint32_t size) { return memory_.Reallocate(block, size); }
    void Free(void *block) { memory_.Free(block); }
    OutputEvent *NewEvent() { return memory_.NewEvent(); }
    int32_t Lookup(const char *word, char *answer, uint16_t *length) {
        return dictionary_->Lookup(word, answer, length);
    }

    void CheckOpen() const;
    void FillTable();
    int32_t FetchOne();
    int32_t Command(std::initializer_list<const char *> words, char *out = nullptr, int32_t outLength = 0);
    void RaisePending(std::unique_ptr<py::error_already_set> readerError,
                      std::unique_ptr<py::error_already_set> dictionaryError);

    host_kit::CallbackTable table_;
    HostMemory memory_;
    std::unique_ptr<TextFeed> feed_;
    std::unique_ptr<UserDictionary> dictionary_;
    int32_t handle_ = 0;
    uint32_t eventMask_ = 0xfff9;
    bool waiting_ = false;
    bool ssml_ = false;
    // The reader and dictionary as given, for the properties; changed only with the GIL.
    py::object readerObject_, dictionaryObject_;
    char text_[TPP_MESSAGE_BUFFER_SIZE];
    char counts_[TPP_MESSAGE_BUFFER_SIZE];
    // Messages fetched but not yet taken, and the answer after them; more than one only when the
    // caller cannot change the settings between messages (read()).
    std::deque<MessageData> ahead_;
    std::optional<int32_t> deferred_;
    int ahead_limit_ = 1;
};

// Binds Instance as _Instance, ModuleError's translation and the module functions.
void BindInstance(py::module_ &module);

}  // namespace quilla60_py

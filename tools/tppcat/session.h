// One instance of the module driven as an engine drives it: open, commands, texts, close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/host-kit/offering_host.h"
#include "tools/tppcat/host.h"
#include "tools/tppcat/input_layer.h"
#include "tools/tppcat/module_loader.h"

// A delivered event, copied out of the host's record before the record is freed. With the input
// layer, srcStart and srcLen are byte offsets in the input as given (the module's own in
// moduleSrcStart and moduleSrcLen), with the line and column of the start.
struct DeliveredEvent {
    int32_t kind = 0, srcStart = 0, srcLen = 0, outStart = 0, outLen = 0;
    uint32_t value = 0;
    double startMs = -1, endMs = -1;  // with --speak: where a word, pause or bookmark lies in the audio
    int32_t moduleSrcStart = 0, moduleSrcLen = 0;
    bool mapped = false;    // line, column (and srcStart, srcLen) come from the input layer
    uint64_t line = 0, column = 0;
    std::string mark;       // the name of an SSML bookmark
};

struct Message {
    size_t number = 0;             // from 1 within its text
    std::string text;              // size bytes of buffer 0 (code page 437, in-band sequences)
    std::vector<uint8_t> counts;   // size bytes of buffer 1: events per text position
    std::vector<DeliveredEvent> events;
};

struct SessionSettings {
    std::string readMode;  // empty: the module's default
    bool setMask = false;
    uint32_t mask = 0;
};

struct SessionStats {
    size_t texts = 0, messages = 0, events = 0, inputBytes = 0;
    size_t undeliveredEvents = 0;  // records the module took from newEvent and never delivered
    double seconds = 0;            // spent inside stdGetMessage
};

// The text of a status code of the std exports, for error lines.
std::string DescribeStatus(int32_t status);

class Session {
public:
    Session(const ModuleExports &module, Host &host);
    ~Session();  // closes an instance still open, without the checks of Close
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // stdOpen with the host's table, then the commands for the settings. Throws ToolError.
    void Open(const SessionSettings &settings);
    // Reads one text to its end (stdGetMessage until -5) and hands every message to deliver.
    // Throws ToolError (kExitModule) when the module answers in a way it never should.
    void RunText(const std::string &bytes, const std::function<void(const Message &)> &deliver);
    // The input layer for the texts from now on (without: the module reads the bytes as they are).
    void UseInputLayer(const InputSettings &settings) {
        useLayer_ = true;
        input_ = settings;
    }
    // The layer of the last text: its warnings and failure (ToolError), and its counts.
    void ReportInput(const std::string &name, FILE *err) const {
        if (layer_) layer_->Report(name, err);
    }
    std::string DescribeInput() const { return layer_ ? layer_->Describe() : std::string(); }
    std::string InputEncoding() const { return layer_ ? layer_->EncodingName() : "windows-1252"; }
    // stdClose; then every block the module allocated must have been released.
    void Close();

    const SessionStats &Stats() const { return stats_; }

private:
    void Command(const std::vector<std::string> &words);
    void CheckHostFaults() const;
    // heldBefore: the buffers the record held before the call, which it may keep when empty.
    Message TakeMessage(const MessageBuffers &record, OutputEvent *events, size_t number, int heldBefore);
    void MapEvents(Message &message);

    const ModuleExports &module_;
    Host &host_;
    // The message loop: the two buffers the module allocates on the first message with text are
    // offered back with every later call, as an engine does; the events stay the host's.
    host_kit::OfferingHost offering_;
    int32_t handle_ = 0;
    SessionStats stats_;
    bool useLayer_ = false;
    InputSettings input_;
    std::unique_ptr<InputLayer> layer_;
    // The module's smallest source position in the last two messages: positions before it are
    // mapped and the layer may forget them.
    int32_t forgetAfterNext_ = 0;
};

// One delivered message as Python sees it: raw bytes, decoded text, in-band sequences, events.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quilla60_py {

namespace py = pybind11;

// An event copied out of the module's record, with its span in the caller's text.
struct EventData {
    int32_t kind = 0, srcStart = 0, srcLen = 0, outStart = 0, outLen = 0;
    uint32_t value = 0;
    int64_t sourceStart = 0, sourceStop = 0;
    std::string name;  // an SSML bookmark's name
};

struct MessageData {
    std::string raw;     // buffer 0: code page 437 with in-band sequences
    std::string counts;  // buffer 1: events per text position
    std::vector<EventData> events;
    bool hasSource = false;  // the caller's text was given (str or bytes), so .source means something
};

// The Python object of a message: the copied data, with the Python views made on first use.
class Message {
public:
    explicit Message(MessageData data) : data_(std::move(data)) {}
    py::bytes Raw() const { return py::bytes(data_.raw); }
    py::bytes Counts() const { return py::bytes(data_.counts); }
    py::str Text();
    py::list Events();
    py::list InBand();
    py::object Header();  // the header event, or None for a message of leftover events
    std::string Repr();
    bool Equals(const Message &other) const;
    const MessageData &Data() const { return data_; }

private:
    MessageData data_;
    py::object text_, events_, inBand_;
};

// An event for Python: the fields, the kind as the EventKind member, the decoded setting.
class Event {
public:
    Event(const EventData &data, int64_t position, const std::string &messageRaw, bool hasSource);
    const EventData &Data() const { return data_; }
    int64_t Position() const { return position_; }
    py::object Kind() const;
    py::object Source() const;
    py::dict Setting() const { return setting_; }
    const std::string &Description() const { return description_; }
    std::string Repr() const;
    bool Equals(const Event &other) const;

private:
    EventData data_;
    int64_t position_;
    bool hasSource_;
    std::string kindName_, description_;
    py::dict setting_;
};

// An in-band control sequence of the message text.
struct InBandSequence {
    int64_t position;
    std::string bytes;
    std::string meaning;
};

// The Python classes; kinds and errors come from quilla60._types.
void BindMessages(py::module_ &module);

}  // namespace quilla60_py

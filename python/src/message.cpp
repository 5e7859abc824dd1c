// Messages and events for Python, decoded by the host kit as tppcat decodes them for its JSON.
#include "python/src/message.h"

#include "python/src/checked.h"

#include "tools/host-kit/decode.h"

namespace quilla60_py {

namespace {

// Looked up when it is needed rather than at binding time, so loading the extension does not
// itself import quilla60._types. Python's module cache makes repeated imports cheap.
py::object TypesAttribute(const char *name) {
    return py::module_::import("quilla60._types").attr(name);
}

// nlohmann's JSON of the decoded fields (those of tppcat's JSON) as Python values.
py::object FromJson(const nlohmann::ordered_json &json) {
    // Nested objects are converted by recursion. A value with no branch below, such as null,
    // becomes None.
    if (json.is_object()) {
        py::dict dict;
        for (auto &item : json.items()) dict[py::str(item.key())] = FromJson(item.value());
        return std::move(dict);
    }
    if (json.is_string()) {
        const std::string &text = json.get_ref<const std::string &>();
        // UnicodeText gives UTF-8 of code page 437; control bytes stay as they are.
        return py::reinterpret_steal<py::object>(
            PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
    }
    // Must be tested before the signed case: nlohmann's is_number_integer is also true for
    // unsigned numbers, and a value above the signed 64-bit maximum would come out negative.
    if (json.is_number_unsigned()) return py::int_(json.get<uint64_t>());
    if (json.is_number_integer()) return py::int_(json.get<int64_t>());
    if (json.is_boolean()) return py::bool_(json.get<bool>());
    return py::none();
}

// Code page 437 gives each byte exactly one character, so strict decoding does not trip over
// message bytes, and a byte position in raw is also the character position in the text.
py::str Cp437(const std::string &bytes) {
    PyObject *text = PyUnicode_Decode(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "cp437", "strict");
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

}  // namespace

// The meaning is worked out once, here, because it may depend on the message's bytes, which the
// event does not keep. Later property reads use the stored results.
Event::Event(const EventData &data, int64_t position, const std::string &messageRaw, bool hasSource)
    : data_(data), position_(position), hasSource_(hasSource) {
    host_kit::EventMeaning meaning = host_kit::DescribeEvent(data.kind, data.value, messageRaw);
    kindName_ = meaning.kindName;
    description_ = meaning.words;
    // An event without decoded fields gets an empty dict rather than None, so callers can use
    // setting as a mapping without a test.
    setting_ = FromJson(meaning.fields.is_null() ? nlohmann::ordered_json::object() : meaning.fields);
}

// The member is found by name through subscription, so each kindName the decoder can give needs a
// member of that name in EventKind; otherwise reading the property raises.
py::object Event::Kind() const { return TypesAttribute("EventKind")[py::str(kindName_)]; }

py::object Event::Source() const {
    // No caller's text, or a span the input layer could not map (already forgotten).
    if (!hasSource_ || data_.sourceStart < 0) return py::none();
    // A null step becomes None, so a span of 4 to 9 gives slice(4, 9, None), with the stop
    // exclusive. The slice takes its own references, so the temporary ints may go.
    return py::reinterpret_steal<py::object>(
        PySlice_New(py::int_(data_.sourceStart).ptr(), py::int_(data_.sourceStop).ptr(), nullptr));
}

std::string Event::Repr() const {
    return "<Event " + kindName_ + " " + description_ + " @" + std::to_string(position_) + " src " +
           std::to_string(data_.srcStart) + "+" + std::to_string(data_.srcLen) + ">";
}

namespace {
// Compares the stored fields, name and source span included. A new field in EventData that should
// count for equality has to be added here; Event and Message both depend on it.
bool SameEvent(const EventData &a, const EventData &b) {
    return a.kind == b.kind && a.srcStart == b.srcStart && a.srcLen == b.srcLen && a.outStart == b.outStart &&
           a.outLen == b.outLen && a.value == b.value && a.sourceStart == b.sourceStart &&
           a.sourceStop == b.sourceStop && a.name == b.name;
}
}  // namespace

// Neither position_ nor hasSource_ takes part: the same event data compares equal whatever message
// it was reached through.
bool Event::Equals(const Event &other) const { return SameEvent(data_, other.data_); }

py::str Message::Text() {
    // Decoded on first use and then kept, so later reads return the same str object.
    if (!text_) text_ = Cp437(data_.raw);
    return text_;
}

// Built on first use and kept, so each call hands out the same list object; a caller who alters it
// sees the altered list next time.
py::list Message::Events() {
    if (!events_) {
        py::list list;
        // outStart counts through the whole text, so the first event's value is taken off to get
        // positions within this message. With a first event at 120, one at 125 gets position 5.
        // Widening to 64 bits keeps the subtraction from overflowing.
        int32_t first = data_.events.empty() ? 0 : data_.events.front().outStart;
        for (const EventData &event : data_.events)
            list.append(py::cast(Event(event, int64_t{event.outStart} - first, data_.raw, data_.hasSource)));
        events_ = list;
    }
    return py::reinterpret_borrow<py::list>(events_);
}

py::list Message::InBand() {
    if (!inBand_) {
        py::list list;
        // The search runs over the raw bytes, so position is a byte offset, which also fits the
        // decoded text.
        for (const host_kit::InBandSequence &found : host_kit::FindInBandSequences(data_.raw))
            list.append(py::cast(InBandSequence{static_cast<int64_t>(found.position), found.bytes, found.meaning}));
        inBand_ = list;
    }
    return py::reinterpret_borrow<py::list>(inBand_);
}

py::object Message::Header() {
    py::list events = Events();
    // Both sizes are tested because the Python list is shared with callers, who may have emptied
    // it, while the kind is read from the C++ data.
    if (events.size() > 0 && !data_.events.empty() && data_.events.front().kind == 1) return events[0];
    return py::none();
}

std::string Message::Repr() {
    // Python's own repr does the quoting and shows control characters as escapes, so in-band
    // sequences stay visible.
    std::string text = py::repr(Text()).cast<std::string>();
    return "<Message " + text + ", " + std::to_string(data_.events.size()) + " events>";
}

bool Message::Equals(const Message &other) const {
    const MessageData &a = data_, &b = other.data_;
    // Equal event counts are settled here, which lets the loop below index both vectors with one
    // counter. hasSource is not compared.
    if (a.raw != b.raw || a.counts != b.counts || a.events.size() != b.events.size()) return false;
    for (size_t i = 0; i < a.events.size(); ++i)
        if (!SameEvent(a.events[i], b.events[i])) return false;
    return true;
}

// None of the three classes binds a constructor, so Python code gets its objects from the module
// through py::cast. One made with __new__ is caught by the check in SelfOf.
void BindMessages(py::module_ &module) {
    py::class_<Event>(module, "Event", "An output event of a message.")
        .def_property_readonly("kind", Checked(&Event::Kind), "The kind, an EventKind member (named as tppcat's kindName).")
        .def_property_readonly("code", CheckedBy<Event>([](const Event &e) { return e.Data().kind; }), "The kind as the module's number.")
        .def_property_readonly("value", CheckedBy<Event>([](const Event &e) { return e.Data().value; }), "The event's value word, unsigned.")
        .def_property_readonly("setting", Checked(&Event::Setting),
                               "The decoded value, as tppcat's JSON has it: {'setting': 'rate', 'level': 5}, ...")
        .def_property_readonly("description", Checked(&Event::Description), "The event in words, as tppcat writes it.")
        .def_property_readonly("position", Checked(&Event::Position),
                               "Position in the message text, counted from the message's first event.")
        .def_property_readonly("src_start", CheckedBy<Event>([](const Event &e) { return e.Data().srcStart; }),
                               "Start in the bytes the module read (Windows-1252), since the text began or was reset.")
        .def_property_readonly("src_len", CheckedBy<Event>([](const Event &e) { return e.Data().srcLen; }), "Length in the module's input bytes.")
        .def_property_readonly("out_start", CheckedBy<Event>([](const Event &e) { return e.Data().outStart; }),
                               "Start in the module's normalised text.")
        .def_property_readonly("out_len", CheckedBy<Event>([](const Event &e) { return e.Data().outLen; }), "Length in the normalised text.")
        .def_property_readonly("name", CheckedBy<Event>([](const Event &e) -> py::object {
            if (e.Data().name.empty()) return py::none();
            return py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(e.Data().name.data(),
                static_cast<Py_ssize_t>(e.Data().name.size()), "replace"));
        }), "The name of an SSML bookmark (<mark name=...>); None for other events.")
        .def_property_readonly("source", Checked(&Event::Source),
                               "The span in the caller's text as a slice: code points of a str, bytes of bytes, so "
                               "that text[event.source] is what the event stands for; None without a caller's text or where "
                               "the input layer no longer knows the span.")
        .def("__eq__", [](py::handle a, py::handle b) {
            // The type of b is tested first, so comparing an event with something else gives False
            // rather than the TypeError SelfOf would raise.
            return py::isinstance<Event>(b) && SelfOf<Event>(a).Equals(SelfOf<Event>(b));
        })
        .def("__repr__", Checked(&Event::Repr));
    // Equality goes by value, so hashing by identity would let equal events count as different in
    // a set; with None, hash(event) raises TypeError.
    module.attr("Event").attr("__hash__") = py::none();

    py::class_<InBandSequence>(module, "InBand", "An in-band control sequence in a message's text.")
        .def_property_readonly("position", CheckedBy<InBandSequence>([](const InBandSequence &s) { return s.position; }),
                               "Position of its control byte in the message text.")
        .def_property_readonly("raw", CheckedBy<InBandSequence>([](const InBandSequence &s) { return py::bytes(s.bytes); }),
                               "The control byte and its arguments.")
        .def_property_readonly("text", CheckedBy<InBandSequence>([](const InBandSequence &s) { return Cp437(s.bytes); }), "The sequence as text.")
        .def_property_readonly("meaning", CheckedBy<InBandSequence>([](const InBandSequence &s) { return s.meaning; }),
                               "What it means: 'spell mode', 'spelling toggle', ...")
        .def("__repr__", CheckedBy<InBandSequence>([](const InBandSequence &s) {
            return "<InBand " + s.meaning + " @" + std::to_string(s.position) + ">";
        }));

    py::class_<Message>(module, "Message", "One message: a piece of text the engine speaks as a unit, with its events.")
        .def_property_readonly("text", Checked(&Message::Text), "The message text, decoded from code page 437.")
        .def_property_readonly("raw", Checked(&Message::Raw), "The message text as the engine gets it (code page 437 bytes).")
        .def_property_readonly("counts", Checked(&Message::Counts), "Buffer 1: the number of events at each text position.")
        .def_property_readonly("in_band", Checked(&Message::InBand), "The in-band control sequences of the text, as InBand objects.")
        .def_property_readonly("events", Checked(&Message::Events), "The output events, the header first.")
        .def_property_readonly("header", Checked(&Message::Header), "The header event, or None for leftover events of an ended text.")
        .def("__eq__", [](py::handle a, py::handle b) {
            return py::isinstance<Message>(b) && SelfOf<Message>(a).Equals(SelfOf<Message>(b));
        })
        .def("__repr__", Checked(&Message::Repr));
    // The same rule as for Event: messages compare by content, so they cannot serve as dict keys
    // or set members.
    module.attr("Message").attr("__hash__") = py::none();
}

}  // namespace quilla60_py

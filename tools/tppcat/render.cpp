// The two output forms: aligned lines in words, or JSON Lines with every raw field.
#include "tools/tppcat/render.h"

#include <cstdarg>
#include <cstdio>
#include <map>

#include <nlohmann/json.hpp>

#include "tools/host-kit/decode.h"

namespace {

using host_kit::DescribeEvent;
using host_kit::EventMeaning;
using host_kit::FindInBandSequences;
using host_kit::InBandSequence;
using host_kit::UnicodeText;
using host_kit::VisibleText;

using Json = nlohmann::ordered_json;

// Text positions count from the message's first event, as buffer 1 counts them.
int64_t Position(const Message &message, const DeliveredEvent &event) {
    // With a first event at outStart 100, one at 105 has position 5. Widening to 64 bits before
    // the subtraction keeps it from overflowing, and an event that lies before the first one gets
    // a negative position.
    return message.events.empty() ? 0 : int64_t{event.outStart} - message.events.front().outStart;
}

// The event counts per position that the events themselves give, within the text.
std::vector<uint8_t> CountsFromEvents(const Message &message) {
    // Sized like message.counts, so that the comparison in WriteHuman can differ only in the
    // counts and not in the length.
    std::vector<uint8_t> counts(message.counts.size(), 0);
    for (const DeliveredEvent &event : message.events) {
        int64_t position = Position(message, event);
        // Positions outside the text are left out: in a text of 5 bytes, an event at position 5,
        // just behind the last byte, is counted nowhere.
        if (position >= 0 && position < static_cast<int64_t>(counts.size())) ++counts[position];
    }
    return counts;
}

// Counts of {0, 2, 0, 1} give "@1 2, @3 1"; an empty vector or one of zeros gives "none".
std::string NonZeroCounts(const std::vector<uint8_t> &counts) {
    std::string out;
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i]) out += (out.empty() ? "@" : ", @") + std::to_string(i) + " " + std::to_string(counts[i]);
    return out.empty() ? "none" : out;
}

// printf into a string, for the sink (mingw's printf is the GNU one, which knows %zu).
#if defined(__MINGW32__)
std::string Format(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));
#else
std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
#endif
// Formats into the stack buffer first. vsnprintf returns the full length even when it cuts the
// text, so a longer result is formatted a second time into a string of exactly the needed size.
std::string Format(const char *format, ...) {
    char small[512];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) return {};
    // The comparison is strict because the terminator needs a byte too: 511 characters fit in
    // small, 512 take the second pass.
    if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
    std::string text(static_cast<size_t>(length) + 1, '\0');
    // The first vsnprintf has used up the argument list, so it must be started afresh before the
    // second pass.
    va_start(arguments, format);
    std::vsnprintf(&text[0], text.size(), format, arguments);
    va_end(arguments);
    // Drops the extra character that was reserved for vsnprintf's terminator.
    text.pop_back();
    return text;
}

}  // namespace

// The name is kept in either form because WriteJson repeats it in every object. The JSON forms
// write nothing here or in EndText, so their output holds one object per message and no other
// lines.
void Renderer::BeginText(const std::string &inputName, const std::string &) {
    input_ = inputName;
    if (form_ == kHuman) out_.Write("== " + inputName + "\n");
}

void Renderer::EndText(size_t messages) {
    if (form_ == kHuman) out_.Write(Format("-- end of text: %zu %s\n", messages, messages == 1 ? "message" : "messages"));
}

void Renderer::WriteMessage(const Message &message) {
    if (form_ == kHuman)
        WriteHuman(message);
    else
        WriteJson(message);
    out_.FlushIfInteractive();
}

void Renderer::WriteHuman(const Message &message) {
    size_t events = message.events.size();
    out_.Write(Format("message %zu: %zu %s, %zu %s\n", message.number, message.text.size(),
                      message.text.size() == 1 ? "byte" : "bytes", events, events == 1 ? "event" : "events"));
    if (message.text.empty())
        out_.Write(Format("  text: (none)\n"));
    else
        out_.Write(Format("  text: \"%s\"\n", VisibleText(message.text).c_str()));

    std::vector<InBandSequence> sequences = FindInBandSequences(message.text);
    for (const InBandSequence &sequence : sequences)
        out_.Write(Format("  in-band @%zu %s: %s\n", sequence.position, VisibleText(sequence.bytes).c_str(),
                          sequence.meaning.c_str()));

    // Each event is described against the whole message text, and its position is the relative one
    // from Position, while the "out" column shows the module's own outStart.
    for (const DeliveredEvent &event : message.events) {
        EventMeaning meaning = DescribeEvent(event.kind, event.value, message.text);
        std::string position = "@" + std::to_string(Position(message, event));
        std::string words = meaning.words;
        if (!event.mark.empty()) words += " \"" + VisibleText(event.mark) + "\"";
        std::string at = event.mapped ? Format(" at %llu:%llu", static_cast<unsigned long long>(event.line),
                                               static_cast<unsigned long long>(event.column))
                                      : std::string();
        // The widths 5 and 44 are minimums: longer words push the columns to the right and are not
        // cut. "src 12+3" stands for a start of 12 and a length of 3.
        out_.Write(Format("  %-5s %-44s src %d+%d%s, out %d+%d\n", position.c_str(), words.c_str(), event.srcStart,
                          event.srcLen, at.c_str(), event.outStart, event.outLen));
    }

    // Buffer 1 is shown only where it disagrees with the positions of the events.
    std::vector<uint8_t> expected = CountsFromEvents(message);
    if (expected != message.counts)
        out_.Write(Format("  counts in buffer 1: %s (the events give %s)\n", NonZeroCounts(message.counts).c_str(),
                          NonZeroCounts(expected).c_str()));
}

// Json is the ordered variant, so keys appear in the order they are assigned here; moving an
// assignment changes the output.
void Renderer::WriteJson(const Message &message) {
    Json object;
    object["input"] = input_;
    object["message"] = message.number;
    object["length"] = message.text.size();
    object["text"] = UnicodeText(message.text);
    if (form_ != kBriefJson) {
        Json bytes = Json::array();
        // Read as unsigned char, a byte above 127 becomes a number from 128 to 255 and not a
        // negative one.
        for (unsigned char c : message.text) bytes.push_back(c);
        object["bytes"] = bytes;
        object["counts"] = message.counts;
    }

    Json sequences = Json::array();
    for (const InBandSequence &sequence : FindInBandSequences(message.text)) {
        Json item;
        item["position"] = sequence.position;
        item["sequence"] = UnicodeText(sequence.bytes);
        item["meaning"] = sequence.meaning;
        sequences.push_back(item);
    }
    object["inBand"] = sequences;

    Json events = Json::array();
    for (const DeliveredEvent &event : message.events) {
        EventMeaning meaning = DescribeEvent(event.kind, event.value, message.text);
        Json item;
        item["position"] = Position(message, event);
        item["kind"] = event.kind;
        item["kindName"] = meaning.kindName;
        item["srcStart"] = event.srcStart;
        item["srcLen"] = event.srcLen;
        // Without a mapping these four keys are missing instead of zero, so a reader of the output
        // can tell an unmapped event from a mapped one.
        if (event.mapped) {
            item["line"] = event.line;
            item["column"] = event.column;
            item["moduleSrcStart"] = event.moduleSrcStart;
            item["moduleSrcLen"] = event.moduleSrcLen;
        }
        if (!event.mark.empty()) item["mark"] = event.mark;
        item["outStart"] = event.outStart;
        item["outLen"] = event.outLen;
        item["value"] = event.value;
        item["description"] = meaning.words;
        // The fields that belong to the kind join the same object, so one named like a key set
        // above would replace that key's value.
        for (auto &field : meaning.fields.items()) item[field.key()] = field.value();
        // With --speak: a bookmark's time, a word's or a pause's start and end, in milliseconds.
        if (event.startMs >= 0 && event.kind == TPP_EVENT_BOOKMARK) {
            // A bookmark is a single point, so endMs is not written for it. A startMs of 0 is a
            // valid time; the default of -1 means that no time is known, and then none of these
            // keys appear.
            item["time"] = event.startMs;
        } else if (event.startMs >= 0) {
            item["start"] = event.startMs;
            item["end"] = event.endMs;
        }
        events.push_back(item);
    }
    object["events"] = events;
    // An indent of -1 keeps the object on one line, and line ends inside strings are escaped. With
    // the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw.
    out_.Write(object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

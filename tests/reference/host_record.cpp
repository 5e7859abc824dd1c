// The first difference between two host records, described for a test failure or a fuzz abort.
#include "tests/reference/host_record.h"

#include <algorithm>
#include <cstdio>

namespace {

// Compares two recordings in step and words the earliest disagreement for a reader.
// FirstDifference walks the calls that both records have, checks the call's name before its
// result, and passes each pair of results to MessageDifference, which goes through status, text,
// counts and events and stops at the first mismatch. At each level an empty string means equal, so
// the caller tests for that and puts the place in front of whatever comes back. The other helpers
// turn bytes, excerpts and events into text.
std::string Byte(unsigned char c) {
    char text[16];
    // Printable ASCII is shown as a character too: 'A' gives 0x41 'A', a line feed just 0x0a. The
    // shorter format ignores the spare argument.
    std::snprintf(text, sizeof text, c >= 0x20 && c < 0x7F ? "0x%02x '%c'" : "0x%02x", c, c);
    return text;
}

// A few bytes either side of offset, visible.
std::string Around(const std::string &bytes, size_t offset) {
    // Offset 30 starts the excerpt at 6, offset 10 at 0. An offset at the very end of the text is
    // fine, as from never passes it.
    size_t from = offset > 24 ? offset - 24 : 0;
    return "\"" + Visible(bytes.substr(from, 48)) + "\"";
}

std::string Event(const OutputEvent &e) {
    char text[128];
    std::snprintf(text, sizeof text, "{kind %d, src %d+%d, out %d+%d, value %d}", e.kind, e.srcStart, e.srcLen,
                  e.outStart, e.outLen, e.value);
    return text;
}

std::string EventDifference(const OutputEvent &a, const OutputEvent &b) {
    struct Field {
        const char *name;
        int32_t OutputEvent::*member;
    };
    // The list link next is left out, since addresses differ between two runs that otherwise
    // agree.
    static const Field kFields[] = {{"kind", &OutputEvent::kind},         {"srcStart", &OutputEvent::srcStart},
                                    {"srcLen", &OutputEvent::srcLen},     {"outStart", &OutputEvent::outStart},
                                    {"outLen", &OutputEvent::outLen},     {"value", &OutputEvent::value}};
    for (const Field &field : kFields)
        if (a.*field.member != b.*field.member)
            return std::string(field.name) + ": fast " + std::to_string(a.*field.member) + ", reference " +
                   std::to_string(b.*field.member) + " (fast " + Event(a) + ", reference " + Event(b) + ")";
    return "";
}

std::string MessageDifference(const HostMessage &a, const HostMessage &b) {
    if (a.status != b.status)
        return "status: fast " + std::to_string(a.status) + ", reference " + std::to_string(b.status);
    if (a.text != b.text) {
        // The four-iterator form stops at the shorter text, so "ab" against "abc" gives 2, where
        // the fast side is at "the end".
        size_t at = std::mismatch(a.text.begin(), a.text.end(), b.text.begin(), b.text.end()).first - a.text.begin();
        std::string fast = at < a.text.size() ? Byte(static_cast<unsigned char>(a.text[at])) : "the end";
        std::string reference = at < b.text.size() ? Byte(static_cast<unsigned char>(b.text[at])) : "the end";
        return "text at byte " + std::to_string(at) + ": fast " + fast + ", reference " + reference + " (lengths " +
               std::to_string(a.text.size()) + " and " + std::to_string(b.text.size()) + "; fast " +
               Around(a.text, at) + ", reference " + Around(b.text, at) + ")";
    }
    if (a.counts != b.counts) {
        size_t at = std::mismatch(a.counts.begin(), a.counts.end(), b.counts.begin(), b.counts.end()).first -
                    a.counts.begin();
        return "buffer 1 at byte " + std::to_string(at) + ": fast " + std::to_string(a.counts[at]) + ", reference " +
               std::to_string(b.counts[at]);
    }
    // The shared events come first, so a changed field is reported ahead of a differing number of
    // events.
    size_t events = std::min(a.events.size(), b.events.size());
    for (size_t i = 0; i < events; ++i) {
        std::string difference = EventDifference(a.events[i], b.events[i]);
        if (!difference.empty()) return "event " + std::to_string(i) + " " + difference;
    }
    if (a.events.size() != b.events.size()) {
        // The sizes differ and events is the smaller one, so it indexes the first extra event of
        // the longer list.
        const HostMessage &longer = a.events.size() > events ? a : b;
        return "events: fast " + std::to_string(a.events.size()) + ", reference " + std::to_string(b.events.size()) +
               "; the first extra one " + Event(longer.events[events]);
    }
    return "";
}

}  // namespace

std::string FirstDifference(const HostRecord &fast, const HostRecord &reference) {
    size_t calls = std::min(fast.size(), reference.size());
    size_t messages = 0;  // delivered before the call
    for (size_t i = 0; i < calls; ++i) {
        std::string where = "call " + std::to_string(i) + " (" + fast[i].call;
        if (fast[i].call.rfind("stdGetMessage", 0) == 0) where += ", message " + std::to_string(messages);
        // Counted after where was built, so the first delivery is message 0. Counting the fast
        // side is enough: an earlier mismatch would have returned already.
        if (fast[i].result.status == TPP_OK && fast[i].call.rfind("stdGetMessage", 0) == 0) ++messages;
        if (fast[i].call != reference[i].call) return where + "): the reference called " + reference[i].call;
        std::string difference = MessageDifference(fast[i].result, reference[i].result);
        if (!difference.empty()) return where + ") " + difference;
    }
    if (fast.size() != reference.size())
        return "calls: fast " + std::to_string(fast.size()) + ", reference " + std::to_string(reference.size());
    return "";
}

// Writes a text's rows: margin (the message's mark), source (the input in its own encoding, each message's bytes
// coloured, tag bytes underlined) and output (code page 437 decoded, marks at their positions).
// Every detail lives in a mark's label, which CSS shows beside the mark on hover or focus.
#include "tools/tppcat/page_rows.h"

#include <algorithm>
#include <cstdio>

#include "tools/host-kit/characters.h"
#include "tools/host-kit/decode.h"
#include "tools/tppcat/end_reason.h"
#include "tools/tppcat/page_layout.h"

namespace {

using host_kit::AppendUtf8;
using host_kit::Cp437Character;
using host_kit::DescribeEvent;
using host_kit::EventMeaning;
using host_kit::FindInBandSequences;
using host_kit::InBandSequence;
using host_kit::VisibleText;
using host_kit::Windows1252Character;

const size_t kColours = 6;  // message backgrounds, in turn

// A control byte as its name in a small box (LF, ESC, ...); a line end also breaks the line.
void AppendControl(std::string &out, unsigned char byte, bool breakAfter) {
    std::string name = VisibleText(std::string(1, static_cast<char>(byte)));
    out += "<span class=\"x\">" + name.substr(1, name.size() - 2) + "</span>";
    if (breakAfter && byte == '\n') out += '\n';
}

void AppendEscapedChar(std::string &out, unsigned char byte) {
    if (byte == '&') out += "&amp;";
    else if (byte == '<') out += "&lt;";
    else if (byte == '>') out += "&gt;";
    else out += static_cast<char>(byte);
}

// One source byte: Windows-1252 in UTF-8, control bytes in boxes, bytes without a character as <81>.
void AppendSourceByte(std::string &out, unsigned char byte, bool last) {
    uint32_t c = Windows1252Character(byte, 0);  // 0 only for the bytes without a character
    if (byte < 0x20 || byte == 0x7F) {
        AppendControl(out, byte, !last);
    } else if (byte < 0x80) {
        AppendEscapedChar(out, byte);
    } else if (c == 0) {
        char hex[48];
        std::snprintf(hex, sizeof hex, "<span class=\"x\">&lt;%02X&gt;</span>", byte);
        out += hex;
    } else {
        AppendUtf8(out, c);
    }
}

// One byte of the message text: code page 437 in UTF-8, control bytes in boxes.
void AppendOutputByte(std::string &out, unsigned char byte, bool last) {
    if (byte < 0x20 || byte == 0x7F)
        AppendControl(out, byte, !last);
    else if (byte < 0x80)
        AppendEscapedChar(out, byte);
    else
        AppendUtf8(out, Cp437Character(byte));
}

std::string Plural(size_t n, const char *one, const char *many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The decoded fields as name=value, nested ones as speaker.gender=female.
void FlattenFields(const nlohmann::ordered_json &fields, const std::string &prefix, std::string &out) {
    for (const auto &field : fields.items()) {
        std::string name = prefix + field.key();
        if (field.value().is_object()) {
            FlattenFields(field.value(), name + ".", out);
        } else {
            out += (out.empty() ? "" : ", ") + name + "=" +
                   (field.value().is_string() ? field.value().get<std::string>() : field.value().dump());
        }
    }
}

std::string CountAt(const Message &message, int64_t position) {
    if (position < 0 || position >= static_cast<int64_t>(message.counts.size())) return "outside the text";
    return std::to_string(message.counts[static_cast<size_t>(position)]);
}

// An event in words, its raw kind and value, its decoded fields (those the words do not already
// say), its positions and the count of buffer 1 at its position.
std::string EventDetails(const Message &message, const DeliveredEvent &event) {
    EventMeaning meaning = DescribeEvent(event.kind, event.value, message.text);
    std::string fields;
    nlohmann::ordered_json decoded = meaning.fields;
    if (event.kind == TPP_EVENT_HEADER && decoded.size() == 1) decoded.clear();  // only its type, in the words
    FlattenFields(decoded, "", fields);
    int64_t position = EventPosition(message, event);
    return meaning.words + " (kind " + std::to_string(event.kind) + " " + meaning.kindName + ", value " +
           Hex32(event.value) + " = " + std::to_string(event.value) + ")" +
           (fields.empty() ? "" : "\nfields: " + fields) + "\n@" + std::to_string(position) + "; source " +
           std::to_string(event.srcStart) + "+" + std::to_string(event.srcLen) + ", output " +
           std::to_string(event.outStart) + "+" + std::to_string(event.outLen) + "; buffer 1: " +
           CountAt(message, position);
}

// The message's mark: the whole text, where it came from, why it ended, and its header event.
std::string MessageDetails(const Message &message, const MessageSpan &span, size_t inBand, const EndReason &reason) {
    std::string source = span.fromHeader ? "" : "\nno header event: its source from its other events, if any";
    return "message " + std::to_string(message.number) + ": " + Plural(message.text.size(), "byte", "bytes") + ", " +
           Plural(message.events.size(), "event", "events") + ", " + std::to_string(inBand) + " in-band" +
           "\ntext: " + (message.text.empty() ? "(none)" : "\"" + VisibleText(message.text) + "\"") + source +
           "\nended by " + reason.words;
}

// The mark's class and short label by event kind.
void EventLook(const Message &message, const DeliveredEvent &event, std::string &cls, std::string &label) {
    EventMeaning meaning = DescribeEvent(event.kind, event.value, message.text);
    switch (event.kind) {
        case TPP_EVENT_WORD: cls = "wd"; label = "w"; break;
        case TPP_EVENT_BOOKMARK: cls = "bm"; label = "⚑" + std::to_string(event.value); break;
        case TPP_EVENT_PROSODY: cls = "pr"; label = meaning.words; break;
        case TPP_EVENT_PAUSE: cls = "pa"; label = meaning.words; break;
        case TPP_EVENT_WAIT: cls = "wt"; label = meaning.words; break;
        case TPP_EVENT_HEADER: cls = "hd"; label = meaning.words; break;
        default: cls = "uk"; label = "kind " + std::to_string(event.kind);
    }
}

void AppendMark(std::string &out, const std::string &cls, const std::string &details, const std::string &label) {
    out += "<span class=\"k " + cls + "\" tabindex=\"0\" role=\"note\" aria-label=\"" + EscapeHtml(details) + "\">" +
           EscapeHtml(label) + "</span>";
}

void AppendInBandMark(std::string &out, const Message &message, const InBandSequence &sequence) {
    std::string bytes;
    for (unsigned char c : sequence.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", c);
        bytes += (bytes.empty() ? "" : " ") + std::string(hex);
    }
    std::string details = "message " + std::to_string(message.number) + ": in-band " + VisibleText(sequence.bytes) +
                          ": " + sequence.meaning + "\nbytes " + bytes + "\nposition " +
                          std::to_string(sequence.position) + " in the message text\nbuffer 1 at " +
                          std::to_string(sequence.position) + ": " +
                          CountAt(message, static_cast<int64_t>(sequence.position));
    AppendMark(out, "ib", details, VisibleText(sequence.bytes));
}

// The message text with its events before the byte at their position and each in-band sequence
// as one mark in place of its bytes; events at or beyond the end follow the text.
void AppendOutput(std::string &out, const Message &message) {
    // The first header event is the message's own mark in the margin.
    std::vector<size_t> order;
    bool headerSeen = false;
    for (size_t e = 0; e < message.events.size(); ++e) {
        if (message.events[e].kind == TPP_EVENT_HEADER && !headerSeen) {
            headerSeen = true;
            continue;
        }
        order.push_back(e);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return EventPosition(message, message.events[a]) < EventPosition(message, message.events[b]);
    });
    std::vector<InBandSequence> sequences = FindInBandSequences(message.text);
    size_t nextEvent = 0, nextSequence = 0;
    auto eventsUpTo = [&](int64_t position) {
        for (; nextEvent < order.size() && EventPosition(message, message.events[order[nextEvent]]) <= position; ++nextEvent) {
            const DeliveredEvent &event = message.events[order[nextEvent]];
            std::string cls, label;
            EventLook(message, event, cls, label);
            AppendMark(out, "ev " + cls, "message " + std::to_string(message.number) + ": " + EventDetails(message, event),
                       label);
        }
    };
    const std::string &text = message.text;
    for (size_t at = 0; at < text.size();) {
        if (nextSequence < sequences.size() && sequences[nextSequence].position == at) {
            const InBandSequence &sequence = sequences[nextSequence++];
            eventsUpTo(static_cast<int64_t>(at + sequence.bytes.size() - 1));
            AppendInBandMark(out, message, sequence);
            at += sequence.bytes.size();
            continue;
        }
        eventsUpTo(static_cast<int64_t>(at));
        AppendOutputByte(out, static_cast<unsigned char>(text[at]), at + 1 == text.size());
        ++at;
    }
    eventsUpTo(INT64_MAX);
}

// A word that --speak gave times: its source bytes [start, end), its message's number.
struct SpokenWord {
    size_t start = 0, end = 0;
    double startMs = 0, endMs = 0;
    size_t message = 0;
};

// The timed words of the text in source order, each after the one before it.
std::vector<SpokenWord> SpokenWords(const std::vector<Message> &messages, size_t sourceSize) {
    std::vector<SpokenWord> words;
    for (const Message &message : messages)
        for (const DeliveredEvent &event : message.events) {
            if (event.kind != TPP_EVENT_WORD || event.startMs < 0 || event.srcLen <= 0 || event.srcStart < 0) continue;
            size_t start = static_cast<size_t>(event.srcStart), end = start + static_cast<size_t>(event.srcLen);
            if (end > sourceSize || (!words.empty() && start < words.back().end)) continue;
            words.push_back({start, end, event.startMs, event.endMs, message.number});
        }
    return words;
}

// The bytes of the source character at `at` (1 when it is not one of a longer encoding) and,
// for those longer ones, its code point.
size_t SourceCharacter(const std::string &source, size_t at, const std::string &encoding, uint32_t &c) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(source[i]); };
    if (encoding == "utf-16le" || encoding == "utf-16be") {
        if (at + 1 >= source.size()) return 1;
        bool big = encoding == "utf-16be";
        c = big ? (byte(at) << 8 | byte(at + 1)) : (byte(at + 1) << 8 | byte(at));
        if (c >= 0xD800 && c <= 0xDBFF && at + 3 < source.size()) {
            uint32_t low = big ? (byte(at + 2) << 8 | byte(at + 3)) : (byte(at + 3) << 8 | byte(at + 2));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                return 4;
            }
        }
        return 2;
    }
    if (encoding != "utf-8" || byte(at) < 0xC2 || byte(at) > 0xF4) return 1;
    size_t length = byte(at) < 0xE0 ? 2 : byte(at) < 0xF0 ? 3 : 4;
    if (at + length > source.size()) return 1;
    c = byte(at) & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 1;
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    return length;
}

// The source bytes [start, end): each byte in the colour of the message it belongs to, each
// character of several bytes shown once; a spoken word inside a span of its own that the page's
// player lights up.
void AppendSource(std::string &out, const std::string &source, const PageLayout &layout, size_t start, size_t end,
                  const std::string &encoding, const std::vector<SpokenWord> &words, size_t &nextWord) {
    std::string open;
    size_t wordEnd = 0;
    bool inWord = false;
    auto closeRun = [&]() {
        if (!open.empty()) out += "</span>";
        open.clear();
    };
    for (size_t at = start; at < end; ++at) {
        if (inWord && at >= wordEnd) {
            closeRun();
            out += "</span>";
            inWord = false;
        }
        while (nextWord < words.size() && words[nextWord].start < at) ++nextWord;
        if (!inWord && nextWord < words.size() && words[nextWord].start == at) {
            const SpokenWord &word = words[nextWord++];
            char times[64];
            std::snprintf(times, sizeof times, "data-s=\"%.1f\" data-e=\"%.1f\"", word.startMs, word.endMs);
            closeRun();
            out += std::string("<span class=\"sw\" ") + times + " data-m=\"" + std::to_string(word.message) + "\">";
            wordEnd = word.end;
            inWord = true;
        }
        int32_t owner = layout.owner[at];
        std::string cls = owner < 0 ? "" : "c" + std::to_string(static_cast<size_t>(owner) % kColours);
        if (layout.tagBytes[at]) cls += cls.empty() ? "t" : " t";
        if (cls != open) {
            if (!open.empty()) out += "</span>";
            if (!cls.empty()) out += "<span class=\"" + cls + "\">";
            open = cls;
        }
        uint32_t c = 0;
        size_t width = SourceCharacter(source, at, encoding, c);
        if (width == 1) {
            AppendSourceByte(out, static_cast<unsigned char>(source[at]), at + 1 == end);
            continue;
        }
        // A character of several bytes: shown once, at its first byte.
        if (c < 0x80) AppendSourceByte(out, static_cast<unsigned char>(c), at + width >= end);
        else if (c != 0xFEFF) AppendUtf8(out, c);
        at += width - 1;
    }
    closeRun();
    if (inWord) out += "</span>";
}

const char *ReasonClass(EndReason::Kind kind) {
    switch (kind) {
        case EndReason::kEndOfText: return "why et";
        case EndReason::kStandsAlone: return "why sa";
        case EndReason::kForcedEnd: return "why fe";
        case EndReason::kReadMode: return "why rm";
        case EndReason::kBoundary: return "why bd";
        case EndReason::kSentence: return "why se";
        case EndReason::kLineEnd: return "why le";
        case EndReason::kBudget: return "why bu";
        default: return "why uk";
    }
}

}  // namespace

std::string EscapeHtml(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\n': out += "&#10;"; break;
            default: out += c;
        }
    }
    return out;
}

void AppendTextRows(const std::string &source, const std::vector<Message> &messages, const std::string &readMode,
                    const std::string &encoding, std::string &out) {
    PageLayout layout = LayOutText(source, messages);
    std::vector<EndReason> reasons = WhyMessagesEnded(source, messages, layout, readMode);
    out += "<div class=\"m hr\"><div class=\"g\">#</div><div class=\"s\">source, the input as given (" +
           EscapeHtml(encoding) + ")</div><div class=\"o\">output, as the engine gets it (code page 437)</div></div>\n";
    // Each source byte shows once: a row runs from where the last one stopped to its message's
    // end; the last row takes the rest of the text.
    size_t shown = 0, nextWord = 0;
    std::vector<SpokenWord> words = SpokenWords(messages, source.size());
    for (size_t m = 0; m < messages.size(); ++m) {
        const Message &message = messages[m];
        size_t end = m + 1 == messages.size() ? source.size() : std::max(shown, layout.spans[m].end);
        std::string details =
            MessageDetails(message, layout.spans[m], FindInBandSequences(message.text).size(), reasons[m]);
        std::string cls = "n";
        for (const DeliveredEvent &event : message.events) {
            if (event.kind != TPP_EVENT_HEADER) continue;
            details += "\n" + EventDetails(message, event);
            cls += (event.value & 0xFF) == TPP_MESSAGE_ORDINARY ? " ev hd" : " ev hd sp";
            break;
        }
        // A spoken text's rows carry their message's number, for the player to light them up.
        out += words.empty() ? "<div class=\"m\">" : "<div class=\"m\" data-m=\"" + std::to_string(message.number) + "\">";
        out += "<div class=\"g\">";
        AppendMark(out, cls, details, std::to_string(message.number));
        out += "</div><div class=\"s\">";
        AppendSource(out, source, layout, shown, end, encoding, words, nextWord);
        out += "</div><div class=\"o\">";
        AppendOutput(out, message);
        out += std::string("<span class=\"") + ReasonClass(reasons[m].kind) + "\">" + EscapeHtml(reasons[m].words) +
               "</span></div></div>\n";
        shown = end;
    }
    if (messages.empty() && !source.empty()) {
        out += "<div class=\"m\"><div class=\"g\"></div><div class=\"s\">";
        AppendSource(out, source, layout, 0, source.size(), encoding, words, nextWord);
        out += "</div><div class=\"o\"><span class=\"why uk\">no message</span></div></div>\n";
    }
}

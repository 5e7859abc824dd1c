// Writes the --html page: a summary, then each text as rows of source lines with message
// numbers in the margin; every detail lives in the marks' labels, shown by CSS on hover or
// focus, so the page needs no script and no file besides itself.
#include "tools/tppcat/html_page.h"

#include <algorithm>

#include "tools/tppcat/decode.h"
#include "tools/tppcat/html_style.h"
#include "tools/tppcat/page_layout.h"

namespace {

using Json = nlohmann::ordered_json;

const size_t kColours = 6;         // message backgrounds, in turn
const size_t kShownTextBytes = 160;  // of a message's text in its details
const size_t kRowBytes = 1000;       // a longer line goes on in another row at a message start

// The characters Windows-1252 puts at 0x80 to 0x9F; 0 where it has none.
const char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Text for HTML content or a quoted attribute; a line end in an attribute stays a line end.
std::string Escape(const std::string &text) {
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

// One source byte as the page shows it: Windows-1252 in UTF-8, control bytes as their symbols
// (ESC, CR, ...) in a class of their own; bytes without a character as <81>.
void AppendSourceByte(std::string &out, unsigned char byte) {
    if (byte == '\t') {
        out += '\t';
    } else if (byte < 0x20 || byte == 0x7F) {
        out += "<span class=\"x\">" + VisibleText(std::string(1, static_cast<char>(byte))).substr(1);
        out.back() = '<';
        out += "/span>";
    } else if (byte == '&' || byte == '<' || byte == '>') {
        out += byte == '&' ? "&amp;" : byte == '<' ? "&lt;" : "&gt;";
    } else if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else if (byte < 0xA0 && kWindows1252High[byte - 0x80] == 0) {
        char hex[48];
        std::snprintf(hex, sizeof hex, "<span class=\"x\">&lt;%02X&gt;</span>", byte);
        out += hex;
    } else {
        AppendUtf8(out, byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte);
    }
}

std::string Plural(size_t n, const char *one, const char *many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The decoded fields as name=value, nested ones as speaker.gender=female.
void FlattenFields(const Json &fields, const std::string &prefix, std::string &out) {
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

std::string EventDetails(const Message &message, const DeliveredEvent &event) {
    EventMeaning meaning = DescribeEvent(event, message.text);
    std::string fields;
    FlattenFields(meaning.fields, "", fields);
    int64_t position = EventPosition(message, event);
    return meaning.words + "\nkind " + std::to_string(event.kind) + " (" + meaning.kindName + "), value " +
           Hex32(event.value) + " (" + std::to_string(event.value) + ")" +
           "\nfields: " + (fields.empty() ? "none" : fields) + "\nposition @" + std::to_string(position) +
           ", source " + std::to_string(event.srcStart) + "+" + std::to_string(event.srcLen) + ", output " +
           std::to_string(event.outStart) + "+" + std::to_string(event.outLen) +
           "\nbuffer 1 at @" + std::to_string(position) + ": " + CountAt(message, position);
}

std::string MessageDetails(const Message &message, const MessageSpan &span, size_t inBand) {
    std::string text = VisibleText(message.text.substr(0, kShownTextBytes));
    if (message.text.size() > kShownTextBytes) text += "…";
    std::string source = span.fromHeader ? "source " + std::to_string(span.start) + "+" +
                                               std::to_string(span.end - span.start) + " (the header's)"
                                         : "no header event delivered: source from its other events, if any";
    return "message " + std::to_string(message.number) + ": " + Plural(message.text.size(), "byte", "bytes") + ", " +
           Plural(message.events.size(), "event", "events") + ", " + std::to_string(inBand) + " in-band" +
           "\ntext: " + (message.text.empty() ? "(none)" : "\"" + text + "\"") + "\n" + source;
}

// The mark's class and short label by event kind.
void EventLook(const Message &message, const DeliveredEvent &event, std::string &cls, std::string &label) {
    EventMeaning meaning = DescribeEvent(event, message.text);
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
    out += "<span class=\"k " + cls + "\" tabindex=\"0\" role=\"note\" aria-label=\"" + Escape(details) + "\">" +
           Escape(label) + "</span>";
}

void AppendPageMark(std::string &out, const PageMark &mark, const std::vector<Message> &messages,
                    const PageLayout &layout) {
    const Message &message = messages[mark.message];
    if (mark.kind == PageMark::kMessageStart) {
        size_t inBand = FindInBandSequences(message.text).size();
        std::string details = MessageDetails(message, layout.spans[mark.message], inBand);
        std::string cls = "n";
        if (mark.hasHeader) {
            const DeliveredEvent &header = message.events[mark.item];
            details += "\n\n" + EventDetails(message, header);
            cls += (header.value & 0xFF) == TPP_MESSAGE_ORDINARY ? " ev hd" : " ev hd sp";
        }
        AppendMark(out, cls, details, std::to_string(message.number));
    } else if (mark.kind == PageMark::kEvent) {
        const DeliveredEvent &event = message.events[mark.item];
        std::string cls, label;
        EventLook(message, event, cls, label);
        AppendMark(out, "ev " + cls, "message " + std::to_string(message.number) + ": " + EventDetails(message, event), label);
    } else {
        InBandSequence sequence = FindInBandSequences(message.text)[mark.item];
        std::string bytes;
        for (unsigned char c : sequence.bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", c);
            bytes += (bytes.empty() ? "" : " ") + std::string(hex);
        }
        std::string where = mark.placedExactly ? "at the tag at source " + std::to_string(mark.sourcePosition)
                                               : "near source " + std::to_string(mark.sourcePosition) + " (estimated)";
        std::string details = "message " + std::to_string(message.number) + ": in-band " + VisibleText(sequence.bytes) + ": " + sequence.meaning + "\nbytes " + bytes +
                              "\nposition " + std::to_string(sequence.position) + " in the message text\n" + where +
                              "\nbuffer 1 at " + std::to_string(sequence.position) + ": " +
                              CountAt(message, static_cast<int64_t>(sequence.position));
        AppendMark(out, mark.placedExactly ? "ib" : "ib q", details, VisibleText(sequence.bytes));
    }
}

// The source's rows: each line one row (LF, CR LF or CR ends it), with the numbers of the
// messages that start in it in the margin.
class SourceWriter {
public:
    SourceWriter(const std::string &source, const std::vector<Message> &messages, const PageLayout &layout,
                 std::string &out)
        : source_(source), messages_(messages), layout_(layout), out_(out) {}

    void Write() {
        std::vector<size_t> starts;
        for (const MessageSpan &span : layout_.spans) starts.push_back(span.start);
        std::sort(starts.begin(), starts.end());
        size_t at = 0;
        bool continued = false;
        do {
            size_t lineEnd = at, breakLength = 0;
            while (lineEnd < source_.size() && source_[lineEnd] != '\n' && source_[lineEnd] != '\r') ++lineEnd;
            if (lineEnd < source_.size())
                breakLength = source_[lineEnd] == '\r' && lineEnd + 1 < source_.size() && source_[lineEnd + 1] == '\n' ? 2 : 1;
            // A long line goes on in a new row at a message start, so that no row grows without
            // bound (a browser lays out a huge paragraph slowly) and its margin stays precise.
            size_t cut = lineEnd;
            if (lineEnd - at > kRowBytes) {
                auto next = std::lower_bound(starts.begin(), starts.end(), at + kRowBytes);
                if (next != starts.end() && *next < lineEnd) cut = *next;
            }
            if (cut < lineEnd) {
                WriteRow(at, cut, cut, continued);
                at = cut;
                continued = true;
            } else {
                WriteRow(at, lineEnd + breakLength, lineEnd, continued);
                at = lineEnd + breakLength;
                continued = false;
            }
        } while (at < source_.size());
        // Marks beyond the text's last byte (an event at its very end).
        if (nextMark_ < layout_.marks.size()) {
            out_ += "<div class=\"r\"><span class=\"g\"></span><span class=\"l\">";
            while (nextMark_ < layout_.marks.size()) AppendPageMark(out_, layout_.marks[nextMark_++], messages_, layout_);
            out_ += "</span></div>\n";
        }
    }

private:
    // Bytes [start, end) of one row, drawn up to shownEnd (not its line end); a continued row
    // goes on with the line of the row before it.
    void WriteRow(size_t start, size_t end, size_t shownEnd, bool continued) {
        out_ += std::string(continued ? "<div class=\"r u\">" : "<div class=\"r\">") + "<span class=\"g\">" +
                Margin(start, end) + "</span><span class=\"l\">";
        for (size_t at = start; at < end; ++at) {
            if (nextMark_ < layout_.marks.size() && layout_.marks[nextMark_].sourcePosition == at) {
                CloseRun();
                while (nextMark_ < layout_.marks.size() && layout_.marks[nextMark_].sourcePosition == at)
                    AppendPageMark(out_, layout_.marks[nextMark_++], messages_, layout_);
            }
            if (at >= shownEnd) continue;
            OpenRun(RunClass(at));
            AppendSourceByte(out_, static_cast<unsigned char>(source_[at]));
        }
        CloseRun();
        out_ += "</span></div>\n";
    }

    std::string Margin(size_t start, size_t end) const {
        size_t first = 0, last = 0;
        for (size_t m = nextMark_; m < layout_.marks.size() && layout_.marks[m].sourcePosition < end; ++m) {
            const PageMark &mark = layout_.marks[m];
            if (mark.kind != PageMark::kMessageStart || mark.sourcePosition < start) continue;
            size_t number = messages_[mark.message].number;
            if (first == 0) first = number;
            last = number;
        }
        if (first == 0) return "";
        return first == last ? std::to_string(first) : std::to_string(first) + "–" + std::to_string(last);
    }

    std::string RunClass(size_t at) const {
        int32_t owner = layout_.owner[at];
        std::string cls = owner < 0 ? "" : "c" + std::to_string(static_cast<size_t>(owner) % kColours);
        if (layout_.tagBytes[at]) cls += cls.empty() ? "t" : " t";
        return cls;
    }

    void OpenRun(const std::string &cls) {
        if (runOpen_ && cls == runClass_) return;
        CloseRun();
        if (cls.empty()) return;
        out_ += "<span class=\"" + cls + "\">";
        runOpen_ = true;
        runClass_ = cls;
    }

    void CloseRun() {
        if (runOpen_) out_ += "</span>";
        runOpen_ = false;
        runClass_.clear();
    }

    const std::string &source_;
    const std::vector<Message> &messages_;
    const PageLayout &layout_;
    std::string &out_;
    size_t nextMark_ = 0;
    bool runOpen_ = false;
    std::string runClass_;
};

struct Totals {
    size_t messages = 0, events = 0, inBand = 0, bytes = 0;
};

Totals Count(const std::vector<Message> &messages, size_t bytes) {
    Totals totals;
    totals.bytes = bytes;
    for (const Message &message : messages) {
        ++totals.messages;
        totals.events += message.events.size();
        totals.inBand += FindInBandSequences(message.text).size();
    }
    return totals;
}

std::string Figure(const std::string &id, const std::string &value, const std::string &name) {
    std::string attribute = id.empty() ? "" : " id=\"" + id + "\"";
    return "<div><dt>" + name + "</dt><dd" + attribute + ">" + Escape(value) + "</dd></div>";
}

}  // namespace

void HtmlPage::BeginText(const std::string &inputName, const std::string &source) {
    texts_.push_back(Text{inputName, source, {}});
}

void HtmlPage::WriteMessage(const Message &message) { texts_.back().messages.push_back(message); }

std::string HtmlPage::Render() const {
    Totals all;
    for (const Text &text : texts_) {
        Totals one = Count(text.messages, text.source.size());
        all.messages += one.messages, all.events += one.events, all.inBand += one.inBand, all.bytes += one.bytes;
    }
    std::string title = texts_.size() == 1 ? texts_.front().name : Plural(texts_.size(), "text", "texts");
    std::string out;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
           "<title>tppcat: " + Escape(title) + "</title>\n<style>\n" + kPageStyle + "</style>\n</head>\n<body>\n";
    out += "<header>\n<h1>tppcat <span>" + Escape(title) + "</span></h1>\n<dl class=\"sum\">" +
           Figure("messages", std::to_string(all.messages), "messages") +
           Figure("events", std::to_string(all.events), "events") +
           Figure("inband", std::to_string(all.inBand), "in-band sequences") +
           Figure("bytes", std::to_string(all.bytes), "source bytes") + Figure("readmode", readMode_, "read mode") +
           Figure("mask", mask_, "event mask") + "</dl>\n" + kPageLegend + "</header>\n<main>\n";
    for (size_t t = 0; t < texts_.size(); ++t) {
        const Text &text = texts_[t];
        Totals one = Count(text.messages, text.source.size());
        out += "<section data-messages=\"" + std::to_string(one.messages) + "\" data-events=\"" +
               std::to_string(one.events) + "\" data-inband=\"" + std::to_string(one.inBand) + "\">\n<h2>" +
               Escape(text.name) + " <span>" + Plural(one.messages, "message", "messages") + ", " +
               Plural(one.events, "event", "events") + ", " + Plural(one.bytes, "byte", "bytes") +
               "</span></h2>\n<div class=\"src\">\n";
        PageLayout layout = LayOutText(text.source, text.messages);
        SourceWriter(text.source, text.messages, layout, out).Write();
        out += "</div>\n</section>\n";
    }
    out += "</main>\n</body>\n</html>\n";
    return out;
}

void HtmlPage::Finish() { out_.Write(Render()); }

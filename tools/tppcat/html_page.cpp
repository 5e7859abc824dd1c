// Writes the --html page: a summary, then each text as a row per message, its source beside its
// output (page_rows); every detail lives in the marks' labels, shown by CSS on hover or focus,
// so the page needs no script and no file besides itself. A spoken page (--speak) carries each
// text's audio as a data URI and a small inline script that follows it.
#include "tools/tppcat/html_page.h"

#include "tools/host-kit/decode.h"
#include "tools/tppcat/base64.h"
#include "tools/tppcat/html_style.h"
#include "tools/tppcat/page_rows.h"
#include "tools/tppcat/speech_script.h"

namespace {

using host_kit::FindInBandSequences;

// The number is part of the result: "1 text", "3 texts", and "0 texts", since only 1 takes the
// singular.
std::string Plural(size_t n, const char *one, const char *many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

struct Totals {
    size_t messages = 0, events = 0, inBand = 0, bytes = 0;
};

// In-band sequences are found by scanning each message's text and counted apart from its event
// records. The byte count is passed in because it measures the source, not the messages.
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

// Only the value is escaped. The id and the name go into the markup as they are, so callers must
// pass plain literals; an empty id leaves the attribute out.
std::string Figure(const std::string &id, const std::string &value, const std::string &name) {
    std::string attribute = id.empty() ? "" : " id=\"" + id + "\"";
    return "<div><dt>" + name + "</dt><dd" + attribute + ">" + EscapeHtml(value) + "</dd></div>";
}

}  // namespace

// Must come before WriteMessage, SourceEncoding and SetSpeech for a text, since they all act on
// texts_.back(), which is undefined while the list is empty.
void HtmlPage::BeginText(const std::string &inputName, const std::string &source) {
    texts_.push_back(Text{inputName, source, "windows-1252", {}, {}});
}

// Kept as a copy, because nothing is rendered until Finish.
void HtmlPage::WriteMessage(const Message &message) { texts_.back().messages.push_back(message); }

std::string HtmlPage::Render() const {
    // The summary stands above the sections, so the totals need a pass of their own over all texts
    // before the first section is written.
    Totals all;
    for (const Text &text : texts_) {
        Totals one = Count(text.messages, text.source.size());
        all.messages += one.messages, all.events += one.events, all.inBand += one.inBand, all.bytes += one.bytes;
    }
    std::string title = texts_.size() == 1 ? texts_.front().name : Plural(texts_.size(), "text", "texts");
    bool spoken = false;
    // One text with audio is enough to give the whole page the speech style, the script and the
    // wider policy.
    for (const Text &text : texts_) spoken |= !text.speech.empty();
    // Nothing is fetched: a spoken page only runs its own script and plays its own audio.
    std::string policy = spoken ? "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; media-src data:"
                                : "default-src 'none'; style-src 'unsafe-inline'";
    std::string out;
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">\n"
           "<title>tppcat: " + EscapeHtml(title) + "</title>\n<style>\n" + kPageStyle + (spoken ? kSpeechStyle : "") +
           "</style>\n</head>\n<body>\n";
    out += "<header>\n<h1>tppcat <span>" + EscapeHtml(title) + "</span></h1>\n<dl class=\"sum\">" +
           Figure("messages", std::to_string(all.messages), "messages") +
           Figure("events", std::to_string(all.events), "events") +
           Figure("inband", std::to_string(all.inBand), "in-band sequences") +
           Figure("bytes", std::to_string(all.bytes), "source bytes") + Figure("readmode", readMode_, "read mode") +
           Figure("mask", mask_, "event mask") + "</dl>\n" + kPageLegend + "</header>\n<main>\n";
    for (size_t t = 0; t < texts_.size(); ++t) {
        const Text &text = texts_[t];
        // Counted again for this text alone; the same figures go into the data attributes and the
        // heading.
        Totals one = Count(text.messages, text.source.size());
        out += std::string(text.speech.empty() ? "<section" : "<section class=\"spoken\"") + " data-messages=\"" +
               std::to_string(one.messages) + "\" data-events=\"" +
               std::to_string(one.events) + "\" data-inband=\"" + std::to_string(one.inBand) + "\">\n<h2>" +
               EscapeHtml(text.name) + " <span>" + Plural(one.messages, "message", "messages") + ", " +
               Plural(one.events, "event", "events") + ", " + Plural(one.bytes, "byte", "bytes") +
               "</span></h2>\n";
        // Decided per text, so a page can mix spoken and silent sections. The WAV is embedded as
        // base64, 4 characters for every 3 bytes, so audio adds about a third more than its size
        // to the page.
        if (!text.speech.empty())
            out += "<div class=\"player\"><audio class=\"speech\" controls preload=\"auto\" src=\"data:audio/wav;base64," +
                   Base64(text.speech) + "\"></audio><output class=\"clock\"></output>"
                   "<span>Click a word to hear it from there.</span></div>\n";
        out += "<div class=\"rows\">\n";
        // Takes readModeOption_, which is empty for the default, and not readMode_, whose
        // "sentence (default)" is wording for the summary.
        AppendTextRows(text.source, text.messages, readModeOption_, text.encoding, out);
        out += "</div>\n</section>\n";
    }
    out += "</main>\n";
    // An inline script runs as soon as it is parsed, so it is placed after the sections, when the
    // players and rows already exist.
    if (spoken) out += std::string("<script>") + kSpeechScript + "</script>\n";
    out += "</body>\n</html>\n";
    return out;
}

// The page is built in memory and written in one call, so the sink gets nothing from this class
// before Finish.
void HtmlPage::Finish() { out_.Write(Render()); }

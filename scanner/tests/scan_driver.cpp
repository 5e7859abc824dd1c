// The scanner test driver: sets a scanner up as the instance does and renders what it hands over.
#include "scanner/tests/scan_driver.h"
#include "tests/host/resource_table.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Indexed directly by marker kind, so each name has to sit at the position equal to its MK_ value;
// "MRK" at index 23 is the last one KindName looks up.
const char *const kKindNames[] = {"?",     "MODE", "CHUNK", "WORD", "SPELLMODE", "QUOTE", "POS",  "READMODE",
                                  "RATE",  "PIT",  "VOL",   "S",    "SPK",       "WAIT",  "RST",  "P",
                                  "SPELL", "PRON", "CHR",   "ART",  "PAU",       "BEEP",  "TONE", "MRK"};

std::string KindName(int32_t kind) {
    if (kind >= 1 && kind <= MK_MRK) return kKindNames[kind];
    return "KIND" + std::to_string(kind);
}

// Printable POS and ART values come out as characters: 65 gives 'A', while 0x20 and 0x7F fall
// outside the strict bounds and print as 32 and 127.
std::string Value(const Marker &m) {
    if (m.kind == MK_MODE) return m.modeName ? "\"" + Visible(m.modeName) + "\"" : "null";
    char text[32];
    if (m.kind == MK_SPK)
        std::snprintf(text, sizeof text, "0x%X", m.value);
    else if ((m.kind == MK_POS || m.kind == MK_ART) && m.value > 0x20 && m.value < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", static_cast<char>(m.value));
    else
        std::snprintf(text, sizeof text, "%u", m.value);
    return text;
}

// Takes only the unread part, from readPos on; a missing buffer renders as empty text.
std::string ChunkText(const TextBuffer *text) {
    if (!text || !text->text) return "";
    return std::string(text->text + text->readPos, Remaining(text));
}

}  // namespace

std::string RenderChunk(int result, const TextBuffer *text, const Marker *markers) {
    std::string line = std::to_string(result) + " \"" + Visible(ChunkText(text)) + "\"";
    for (const Marker *m = markers; m; m = m->next) {
        line += " " + KindName(m->kind) + "(" + std::to_string(m->srcStart) + "+" + std::to_string(m->srcLen) + "," +
                std::to_string(m->outStart) + "+" + std::to_string(m->outLen) + ")=" + Value(*m);
    }
    return line;
}

const std::vector<size_t> &PieceSizes() {
    static const std::vector<size_t> sizes = {1, 2, 3, 5, 0};
    return sizes;
}

ScanDriver::ScanDriver() : scanner(new TextScanner) {
    table = TableOf(host);
    scanner->InstallResources(table);
}

// After Finish the pointer is already null and this does nothing.
ScanDriver::~ScanDriver() { scanner.reset(); }

void ScanDriver::Start(const std::string &text, const std::vector<size_t> &pieces, bool stall) {
    host.SetText(text, pieces, stall);
    scanner->Reset(true);
    // The reader is taken from table at this moment, so a test that swaps in its own callback has
    // to do it before Start.
    input.Bind(table.userData[TPP_READ_TEXT], reinterpret_cast<TppReadTextFn>(table.callbacks[TPP_READ_TEXT]));
    scanner->SetInput(&input);
    delivered.clear();
    texts.clear();
    chunkEnds.clear();
    results.clear();
    waits = 0;
    endMatchesText = true;
    chunksAligned = true;
}

// Each call hands the scanner a fresh buffer and marker list and frees both on either path, so a
// chunk interrupted by a wait has to live on inside the scanner.
int ScanDriver::ScanOnce(std::string *rendered) {
    TextBuffer *text = CreateTextBuffer(table);
    MarkerList markers{};
    ScanTarget target{text, &markers, {}};
    int result = scanner->Scan(target);
    if (result != kScanWaiting) {
        std::string chunk = text && text->text ? std::string(text->text + text->readPos, Remaining(text)) : "";
        size_t before = delivered.size();
        delivered += chunk;
        texts.push_back(chunk);
        results.push_back(result);
        const Marker *head = markers.head;
        lastMarkerCount = 0;
        for (const Marker *m = head; m; m = m->next) ++lastMarkerCount;
        chunkEnds.push_back(head && head->kind == MK_CHUNK ? head->value : 99);
        if (head && head->kind == MK_CHUNK) {
            // The marker's offsets count over all text delivered since Start. For "Hello. World"
            // the second chunk is 6+5: it must start at 6, the length before it, and end at 11,
            // the new total. endMatchesText is overwritten by each chunk led by MK_CHUNK, while
            // chunksAligned stays false once cleared.
            endMatchesText = static_cast<size_t>(head->outStart + head->outLen) == delivered.size();
            if (!endMatchesText || static_cast<size_t>(head->outStart) != before) chunksAligned = false;
        }
        if (rendered) *rendered = RenderChunk(result, text, markers.head);
    } else {
        ++waits;
        EXPECT_EQ(markers.head, nullptr) << "markers handed over with -1";
        EXPECT_TRUE(!text || IsEmpty(text)) << "text handed over with -1";
    }
    FreeMarkerList(markers, table);
    DestroyTextBuffer(table, &text);
    return result;
}

std::string ScanDriver::ScanAll() {
    std::string all;
    long waitsInARow = 0;  // without the host serving anything in between
    size_t servedAtLastWait = host.Served();
    for (int chunks = 0; chunks < 100000; ++chunks) {
        std::string line;
        int result = ScanOnce(&line);
        if (result == kScanWaiting) {
            // Waits count as a hang only while the host serves nothing new; a stalled text in
            // one-byte pieces waits often but still moves on.
            if (host.Served() != servedAtLastWait) waitsInARow = 0;
            servedAtLastWait = host.Served();
            if (++waitsInARow > 1000) return all + "(the scanner keeps waiting)";
            // Cancels the loop's increment, so waits don't use up the chunk limit.
            --chunks;
            continue;
        }
        waitsInARow = 0;
        // An empty chunk alone is not the end, since a sentence can scan to no text. "Hello."
        // closes with a lone MK_CHUNK, which is left out; with spelling on, the closing chunk also
        // restates SPELLMODE, so its two markers get it rendered.
        bool last = result == kScanInputEnd && texts.back().empty() && scanner->InputEnded();
        if (last && lastMarkerCount <= 1) return all;
        all += (all.empty() ? "" : "\n") + line;
        if (last || result == kScanFailed) return all;
    }
    return all + "\n(too many chunks)";
}

std::string ScanDriver::Run(const std::string &text, const std::vector<size_t> &pieces, bool stall) {
    Start(text, pieces, stall);
    return ScanAll();
}

void ScanDriver::Finish() {
    // The scanner must go first, or the blocks it still holds would count as left behind. The
    // driver cannot scan again afterwards.
    scanner.reset();
    EXPECT_EQ(host.LiveBlocks(), 0u) << "blocks left behind";
    for (const std::string &fault : host.Faults()) ADD_FAILURE() << fault;
}

void ExpectChunks(const std::string &text, const std::string &expected,
                  const std::function<void(ScanDriver &)> &prepare) {
    for (size_t size : PieceSizes())
        for (bool stall : {false, true}) {
            SCOPED_TRACE("text \"" + Visible(text) + "\" in pieces of " + std::to_string(size) +
                         (stall ? " with stalls" : ""));
            ScanDriver driver;
            std::vector<size_t> pieces;
            if (size) pieces.push_back(size);
            driver.Start(text, pieces, stall);
            // Runs after the full reset in Start, which would otherwise undo read settings applied
            // here.
            if (prepare) prepare(driver);
            EXPECT_EQ(driver.ScanAll(), expected);
            EXPECT_TRUE(driver.chunksAligned) << "a chunk marker off its text";
            driver.Finish();
        }
}

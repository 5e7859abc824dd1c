// A stand-in module for the tppcat tests: a fixed set of messages with every kind of event and
// in-band sequence, the input echoed through the user dictionary, and faults chosen by TPPCAT_FAKE.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quilla60.h"

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Plays a fixed list of messages through the exports, calling back into the host for input,
// memory, event records and dictionary answers. stdOpen must come first, since it stores the
// callback tables and the fault name that the rest relies on. stdGetMessage then gathers one whole
// text, turns it into scripts once, and hands out one script per call until it reports the end;
// the call after that starts a new text. All state sits in globals, so there is one instance at a
// time, and a text may be spread over several calls.
struct Event {
    int32_t kind, position, value;
};

// The text becomes buffer 0, and buffer 1 is counted from the events, whose positions are byte
// offsets into that text.
struct Script {
    std::string text;
    std::vector<Event> events;
    int countShift = 0;  // moves buffer 1's counts away from the events, to show a disagreement
};

// Copies of the tables given to stdOpen. Both use the same index, so a callback must be called
// with the user data from its own slot.
TppCallback gCallbacks[TPP_TABLE_SIZE];
void *gUserData[TPP_TABLE_SIZE];
bool gOpen = false;
// The read mode and mask keep the words of the last command. The first message of each text
// repeats them, which lets a test see what arrived.
std::string gFault, gReadMode = "sentence", gMask = "65529";
std::string gInput;
// gFirstCall is cleared by the first stdGetMessage and not set again, so a fault tied to it fires
// once per loaded module, not once per open.
bool gReading = false, gInputEnded = false, gFirstCall = true;
std::vector<Script> gScripts;
size_t gNext = 0;
void *gLeak = nullptr;

// The cast is unchecked: Fn must be the signature that belongs to the index. The result is null if
// the host left that slot empty.
template <typename Fn>
Fn Callback(int index) {
    return reinterpret_cast<Fn>(gCallbacks[index]);
}

// The level goes in the high 16 bits and the setting in the low 16: setting 4 with level '7'
// (0x37) gives 0x370004.
int32_t Prosody(int32_t setting, int32_t level) { return (level << 16) | setting; }

// Any answer other than found, a stop included, leaves the word as it was. The reported length
// bounds the answer, so it may contain NUL bytes.
std::string Lookup(const std::string &word) {
    auto lookup = Callback<TppUserDictionaryFn>(TPP_USER_DICTIONARY);
    if (!lookup) return word;
    char answer[1024];
    uint16_t length = 0;
    if (lookup(gUserData[TPP_USER_DICTIONARY], word.c_str(), answer, &length) != TPP_DICT_FOUND) return word;
    return std::string(answer, length);
}

// The input, word by word through the user dictionary, with a word event at each word.
Script Echo() {
    Script echo;
    // The header has to be the first event, because the mask check at the end keeps just that one.
    echo.events.push_back({TPP_EVENT_HEADER, 0, 0x03020101});
    size_t start = 0;
    // When no space is left, end is the input's size and start becomes one more, which ends the
    // loop. Empty input makes one pass and adds nothing.
    while (start <= gInput.size()) {
        size_t end = gInput.find(' ', start);
        if (end == std::string::npos) end = gInput.size();
        std::string word = gInput.substr(start, end - start);
        if (!word.empty()) {
            // The position is taken before the word is appended, so it counts answers and not
            // input: "hi you" with hi answered as "hello" gives words at 0 and 6.
            echo.events.push_back({TPP_EVENT_WORD, static_cast<int32_t>(echo.text.size()), 0x30});
            echo.text += Lookup(word);
        }
        if (end < gInput.size()) echo.text += ' ';
        start = end + 1;
    }
    if (echo.text.size() > 1279) echo.text.resize(1279);
    // Without the word bit in the mask, the word events go and the echoed text stays.
    if (!(std::strtoul(gMask.c_str(), nullptr, 10) & TPP_EVENT_WORD)) echo.events.resize(1);
    return echo;
}

// Runs after the input has ended, because Echo needs all of it. Echo must stay second in the list:
// the oversize fault picks its message by that place.
void Prepare() {
    gScripts.clear();
    gNext = 0;
    gScripts.push_back({"readmode " + gReadMode + " mask " + gMask, {{TPP_EVENT_HEADER, 0, 0x101}}});
    gScripts.push_back(Echo());
    Script codes;
    // The literal is split after some escapes because \x takes every hexadecimal digit that
    // follows; unsplit, "\x0F" and "A" would read as \x0FA.
    codes.text = std::string("Spell \x11/ ABC \x11/ , \x11/+ x\ty \x11/+ \x11/~z\x11/~ \x11\" quoted \x11\" ") +
                 "\x11@N noun \x11P3 \x0FS spelt \x0FS \x0F" "A addr \x0F" "A caf\x82 Stra\xE1" "e \x7F \x11? \x0F";
    // Several events share a position, so counts above 1 occur: position 0 gets 3, positions 6 and
    // 10 get 2 each. The bookmark 4000000000 is negative as an int32_t, and its bits give the
    // number back when read as unsigned.
    codes.events = {{TPP_EVENT_HEADER, 0, 0x02010101},
                    {TPP_EVENT_PROSODY, 0, Prosody(4, '5')},
                    {TPP_EVENT_PROSODY, 0, Prosody(2, '7')},
                    {TPP_EVENT_PROSODY, 6, Prosody(1, 5)},
                    {TPP_EVENT_PROSODY, 6, Prosody(8, '3')},
                    {TPP_EVENT_PROSODY, 10, Prosody(0x10, 8)},
                    {TPP_EVENT_PROSODY, 10, Prosody(0x10, 9)},
                    {TPP_EVENT_PROSODY, 12, Prosody(0x20, 1)},
                    {TPP_EVENT_PAUSE, 20, 300},
                    {TPP_EVENT_BOOKMARK, 25, static_cast<int32_t>(4000000000u)},
                    {TPP_EVENT_WAIT, 30, 0x34},
                    {TPP_EVENT_WORD, 31, 0x30},
                    {64, 33, 9}};
    gScripts.push_back(codes);
    // The shift of 1 puts the counts at 1 and 3 while the events say 0 and 2.
    gScripts.push_back({"counts", {{TPP_EVENT_HEADER, 0, 0x101}, {TPP_EVENT_BOOKMARK, 2, 1}}, 1});
    // An empty text allocates no buffers and reports size 0, yet its events are still delivered.
    gScripts.push_back({"", {{TPP_EVENT_HEADER, 0, 0x3710}}});
    gScripts.push_back({"", {{TPP_EVENT_HEADER, 0, 0x6120}}});
    gScripts.push_back({"french", {{TPP_EVENT_HEADER, 0, 0x0102}}});
    gScripts.push_back({"AF", {{TPP_EVENT_HEADER, 0, 0x0140}}});
    gScripts.push_back({"", {{TPP_EVENT_HEADER, 0, 0x09010080}}});
    gScripts.push_back({"", {{TPP_EVENT_HEADER, 0, 0x05070001}}});
    // The one message that has no header event.
    gScripts.push_back({"", {{TPP_EVENT_BOOKMARK, 0, 99}}});
}

bool Has(const char *fault) { return gFault == fault; }

// Collects blocks until the host reports the end. On no input it returns with gInput kept, so the
// next call carries on where this one stopped.
int32_t ReadInput() {
    auto read = Callback<TppReadTextFn>(TPP_READ_TEXT);
    while (!gInputEnded) {
        char buffer[8192];
        // Holds the room in the buffer going in and the bytes read coming out.
        int32_t count = sizeof buffer;
        int32_t status = read ? read(gUserData[TPP_READ_TEXT], buffer, &count) : TPP_READ_END;
        if (status == TPP_READ_END) {
            gInputEnded = true;
        } else if (status == TPP_READ_NO_INPUT) {
            return TPP_E_NO_INPUT;
        } else {
            while (count > 0 && buffer[count - 1] == '\x1a') --count;
            // A block made up only of 0x1A bytes counts as no input; after "ab" the same bytes are
            // just trimmed off.
            if (count == 0) return TPP_E_NO_INPUT;
            gInput.append(buffer, static_cast<size_t>(count));
        }
    }
    return TPP_OK;
}

// Links host-owned records in script order. If the host returns null, the list ends there and the
// message goes out with fewer events.
OutputEvent *MakeEvents(const Script &script) {
    auto newEvent = Callback<TppNewEventFn>(TPP_NEW_EVENT);
    OutputEvent *head = nullptr, *tail = nullptr;
    for (const Event &planned : script.events) {
        OutputEvent *event = newEvent(gUserData[TPP_NEW_EVENT]);
        if (!event) break;
        event->kind = planned.kind;
        // Source and output starts get different bases, so mixing them up shows: position 6
        // becomes 106 here and 46 in outStart.
        event->srcStart = 100 + planned.position;
        event->srcLen = planned.kind == TPP_EVENT_HEADER ? static_cast<int32_t>(script.text.size()) : 2;
        event->outStart = 40 + planned.position;
        event->outLen = planned.kind == TPP_EVENT_HEADER ? static_cast<int32_t>(script.text.size()) : 0;
        event->value = planned.value;
        (tail ? tail->next : head) = event;
        tail = event;
    }
    // Joins the tail to the head so that a walk of the list never meets null. It takes at least
    // two events.
    if (Has("circle") && tail && head != tail) tail->next = head;
    return head;
}

}  // namespace

FAKE_EXPORT const char *TPP_CALL stdVers(void) { return "QUILLA60 stand-in for the tppcat tests\n\n"; }

// The only handle is 1, and a second open is refused until stdClose. The buffer count is written
// even when the open is refused.
FAKE_EXPORT int32_t TPP_CALL stdOpen(int32_t *bufferCount, TppCallback *callbacks, void **userData, int32_t count,
                                     void *, void *) {
    if (bufferCount) *bufferCount = 2;
    if (gOpen || count < TPP_MIN_TABLE_COUNT) return TPP_E_OPEN;
    for (int i = 0; i < TPP_TABLE_SIZE; ++i) {
        gCallbacks[i] = callbacks[i];
        gUserData[i] = userData[i];
    }
    const char *fault = std::getenv("TPPCAT_FAKE");
    gFault = fault ? fault : "";
    // stdClose does not release this block, so the host still counts it as allocated after the
    // close.
    if (Has("leak")) gLeak = Callback<TppAllocateFn>(TPP_ALLOCATE)(gUserData[TPP_ALLOCATE], 24, TPP_ALLOC_WORKING);
    gOpen = true;
    return 1;
}

// Only the open flag changes. The read mode, the mask and a half-delivered text stay in the
// globals.
FAKE_EXPORT int32_t TPP_CALL stdClose(int32_t handle) {
    if (handle != 1 || !gOpen) return TPP_E_HANDLE;
    gOpen = false;
    return TPP_OK;
}

FAKE_EXPORT int32_t TPP_CALL stdSetResources(int32_t handle, TppCallback *, void **, int32_t) {
    return handle == 1 && gOpen ? TPP_E_BUSY : TPP_E_HANDLE;
}

#if !defined(FAKE_WITHOUT_COMMAND)
// Knows two commands, "set readmode X" and "Ms N", and stores their values unchecked. Building
// with FAKE_WITHOUT_COMMAND gives a module that lacks this export.
FAKE_EXPORT int32_t TPP_CALL stdCommand(int32_t handle, int32_t argc, const char **argv, int32_t, char *) {
    if (handle != 1 || !gOpen) return TPP_E_HANDLE;
    if (argc == 3 && std::strcmp(argv[0], "set") == 0 && std::strcmp(argv[1], "readmode") == 0) {
        gReadMode = argv[2];
        return TPP_OK;
    }
    if (argc == 2 && std::strcmp(argv[0], "Ms") == 0) {
        gMask = argv[1];
        return TPP_OK;
    }
    return TPP_E_INVALID;
}
#endif

FAKE_EXPORT int32_t TPP_CALL stdGetMessage(int32_t handle, MessageBuffers *buffers, OutputEvent **events) {
    if (handle != 1 || !gOpen) return TPP_E_HANDLE;
    *events = nullptr;
    if (gFirstCall) {
        gFirstCall = false;
        // The number after "status=" is returned as it stands, so "status=-7" answers -7 before
        // any input is read.
        if (gFault.compare(0, 7, "status=") == 0) return std::atoi(gFault.c_str() + 7);
        if (Has("spurious-wait")) return TPP_E_NO_INPUT;
    }
    // Input is cleared only at the start of a text; a call repeated after no input must keep what
    // was already read.
    if (!gReading) {
        gReading = true;
        gInputEnded = false;
        gInput.clear();
    }
    if (ReadInput() != TPP_OK) return TPP_E_NO_INPUT;
    if (gScripts.empty()) Prepare();
    // Emptying the list makes the next text build its scripts afresh, with the settings then in
    // force.
    if (gNext == gScripts.size()) {
        gReading = false;
        gScripts.clear();
        return TPP_E_END;
    }
    const Script &script = gScripts[gNext++];
    int32_t length = static_cast<int32_t>(script.text.size());
    if (length > 0) {
        // A slot that already holds a buffer is reused; only empty ones are allocated and added to
        // the count.
        for (MessageSlot &slot : buffers->slots) {
            if (slot.data) continue;
            slot.data = Callback<TppAllocateFn>(TPP_ALLOCATE)(gUserData[TPP_ALLOCATE], TPP_MESSAGE_BUFFER_SIZE,
                                                              TPP_ALLOC_MESSAGE_BUFFER);
            ++buffers->allocated;
        }
        std::memcpy(buffers->slots[0].data, script.text.data(), script.text.size());
        auto *counts = static_cast<uint8_t *>(buffers->slots[1].data);
        // The counts are built by increments, and a reused buffer still holds those of an earlier
        // message.
        std::memset(counts, 0, TPP_MESSAGE_BUFFER_SIZE);
        for (const Event &event : script.events) ++counts[event.position + script.countShift];
    }
    buffers->slots[0].size = buffers->slots[1].size = length;
    // gNext has already moved on, so 2 means the second message. Only the reported sizes change,
    // not the copied bytes.
    if (Has("oversize") && gNext == 2) buffers->slots[0].size = buffers->slots[1].size = 1281;
    *events = MakeEvents(script);
    return TPP_OK;
}

// Test host of the speech back end: runs a text through the module with every event on, speaks
// each message, and writes the WAV and a JSON account of every event with its times.
// Usage: speak_text [--dict FILE] TEXT OUT.wav OUT.json; OUT.wav "-" counts the samples only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "quilla60.h"
#include "speech/quilla60_speech.h"
#include "speech/wav_writer.h"
#include "tools/host-kit/characters.h"

namespace {

// What the callbacks work on. Each gets its address as user data, so it must live until stdClose.
struct TestHost {
    std::string text;
    size_t served = 0;
    std::map<std::string, std::string> dictionary;
};

// On entry count is the room in the buffer, on return the bytes put there. The text is handed out
// in slices, with served marking how far it has got; once nothing is left the answer is
// TPP_READ_END and count is not touched.
int32_t TPP_CDECL ReadText(void *user, char *buffer, int32_t *count) {
    auto *host = static_cast<TestHost *>(user);
    size_t n = std::min(static_cast<size_t>(*count), host->text.size() - host->served);
    if (n == 0) return TPP_READ_END;
    std::memcpy(buffer, host->text.data() + host->served, n);
    host->served += n;
    *count = static_cast<int32_t>(n);
    return 0;
}
// malloc(0) may return null, which would look like a failure, so at least one byte is asked for.
// Main releases the message buffers with std::free, so these callbacks have to stay on the malloc
// family.
void *TPP_CDECL Allocate(void *, uint32_t size, int32_t) { return std::malloc(size ? size : 1); }
// A size of 0 could make realloc free the block, hence the same minimum of 1.
void *TPP_CDECL Reallocate(void *, void *block, uint32_t size) { return std::realloc(block, size ? size : 1); }
void TPP_CDECL Free(void *, void *block) { std::free(block); }
// Zeroed, so next is null and every field is 0 until the module fills it in. Main frees the nodes.
OutputEvent *TPP_CDECL NewEvent(void *) { return static_cast<OutputEvent *>(std::calloc(1, sizeof(OutputEvent))); }
void TPP_CDECL Companion(void) {}
// The word must match a dictionary key exactly, including case. The length given back leaves out
// the terminating zero that is copied with the answer.
int32_t TPP_CDECL Lookup(void *user, const char *word, char *answer, uint16_t *answerLength) {
    auto *host = static_cast<TestHost *>(user);
    auto found = host->dictionary.find(word);
    if (found == host->dictionary.end()) return TPP_DICT_NOT_FOUND;
    std::memcpy(answer, found->second.c_str(), found->second.size() + 1);
    *answerLength = static_cast<uint16_t>(found->second.size());
    return TPP_DICT_FOUND;
}

// WORD<TAB>ANSWER lines; \xHH in the answer is a byte.
bool ReadDictionary(const std::string &path, std::map<std::string, std::string> &dictionary) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        // Lines without a tab are skipped without a message.
        if (tab == std::string::npos) continue;
        std::string answer;
        for (size_t i = tab + 1; i < line.size(); ++i) {
            // The escape counts only if both digits are on the line: i + 3 is the index of the
            // second one. For \x41 the answer gets the single byte 0x41, and i moves on 3 here and
            // 1 in the loop. Anything else is copied as it stands.
            if (line.compare(i, 2, "\\x") == 0 && i + 3 < line.size() + 0) {
                answer += static_cast<char>(std::strtol(line.substr(i + 2, 2).c_str(), nullptr, 16));
                i += 3;
            } else {
                answer += line[i];
            }
        }
        // A word given twice keeps its last answer.
        dictionary[line.substr(0, tab)] = answer;
    }
    return true;
}

std::string Latin(const std::string &bytes) {  // JSON wants UTF-8: each byte as its Latin-1 character
    std::string out;
    for (unsigned char c : bytes) host_kit::AppendUtf8(out, c);
    return out;
}

// Counts the samples and keeps none: for texts whose audio would fill gigabytes.
class CountingSink : public speech::SampleSink {
public:
    // Accepting every block is enough: the speaker counts the samples itself, so the event times
    // are the same as with a real file.
    bool Write(const int16_t *, size_t) override { return true; }
};

}  // namespace

// The exit code tells the stages apart: 2 for wrong usage, 3 for a file that cannot be read or
// written, 4 when the speaker or the module does not open, 5 when speaking or fetching a message
// fails.
int main(int argc, char **argv) {
    TestHost host;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--dict") == 0) {
        if (!ReadDictionary(argv[2], host.dictionary)) {
            std::cerr << "speak_text: cannot read " << argv[2] << "\n";
            return 3;
        }
        first = 3;
    }
    if (argc - first != 3) {
        std::cerr << "usage: speak_text [--dict FILE] TEXT OUT.wav OUT.json\n";
        return 2;
    }
    std::ifstream in(argv[first], std::ios::binary);
    if (!in) {
        std::cerr << "speak_text: cannot read " << argv[first] << "\n";
        return 3;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    host.text = contents.str();

    std::string error;
    std::unique_ptr<speech::Speaker> speaker = speech::Speaker::Open(speech::OptionsFromEnvironment(), error);
    if (!speaker) {
        std::cerr << "speak_text: " << error << "\n";
        return 4;
    }
    speech::WavFile wav;
    CountingSink counter;
    bool counting = std::strcmp(argv[first + 1], "-") == 0;
    // The WAV needs the sample rate, so it can be created only once the speaker is open.
    if (!counting && !wav.Create(argv[first + 1], speaker->SampleRate(), error)) {
        std::cerr << "speak_text: " << error << "\n";
        return 3;
    }

    TppCallback callbacks[TPP_TABLE_SIZE] = {};
    void *userData[TPP_TABLE_SIZE] = {};
    callbacks[TPP_READ_TEXT] = reinterpret_cast<TppCallback>(&ReadText);
    callbacks[TPP_ALLOCATE] = reinterpret_cast<TppCallback>(&Allocate);
    callbacks[TPP_REALLOCATE] = reinterpret_cast<TppCallback>(&Reallocate);
    callbacks[TPP_FREE] = reinterpret_cast<TppCallback>(&Free);
    callbacks[TPP_NEW_EVENT] = reinterpret_cast<TppCallback>(&NewEvent);
    callbacks[TPP_EVENT_COMPANION] = &Companion;
    callbacks[TPP_USER_DICTIONARY] = reinterpret_cast<TppCallback>(&Lookup);
    // Every entry gets the same host, whichever callback it belongs to.
    for (void *&word : userData) word = &host;
    int32_t bufferCount = 0;
    int32_t handle = stdOpen(&bufferCount, callbacks, userData, TPP_TABLE_SIZE, nullptr, nullptr);
    const char *mask[] = {"Ms", "65535"};
    char answer[64] = {};
    // The events are switched on before the first stdGetMessage, so that the first message has
    // them too. A handle below 1 is never passed to stdCommand.
    if (handle < 1 || stdCommand(handle, 2, mask, sizeof answer, answer) != TPP_OK) {
        std::cerr << "speak_text: the module does not open\n";
        return 4;
    }

    // The whole text is given as source at once, so every source span is covered from the start
    // and ExtendSource is not needed.
    if (counting)
        speaker->BeginText(host.text, counter);
    else
        speaker->BeginText(host.text, wav);
    nlohmann::ordered_json report;
    report["sampleRate"] = speaker->SampleRate();
    report["messages"] = nlohmann::ordered_json::array();
    int32_t status;
    for (;;) {
        // The slots start out null for each message, and what comes back in them is freed below.
        MessageBuffers buffers = {0, 2, {{0, nullptr}, {0, nullptr}}};
        OutputEvent *events = nullptr;
        status = stdGetMessage(handle, &buffers, &events);
        std::vector<speech::MessageEvent> copied = speech::CopyEvents(events);
        std::string text;
        // Both the events and the text are copied before their memory is released, since
        // SpeakMessage works on the copies.
        if (status == TPP_OK && buffers.slots[0].data)
            text.assign(static_cast<const char *>(buffers.slots[0].data), static_cast<size_t>(buffers.slots[0].size));
        std::free(buffers.slots[0].data);
        std::free(buffers.slots[1].data);
        while (events) {
            // next has to be read before its node is freed.
            OutputEvent *next = events->next;
            std::free(events);
            events = next;
        }
        // Left only after the buffers and events are freed, so the final call, which brings no
        // message, leaks nothing.
        if (status != TPP_OK) break;
        std::vector<speech::EventTime> times;
        if (!speaker->SpeakMessage(text, copied, times, error)) {
            std::cerr << "speak_text: " << error << "\n";
            return 5;
        }
        nlohmann::ordered_json message;
        // The raw bytes need not be valid UTF-8, and dump() throws on a string that is not.
        message["text"] = Latin(text);
        for (size_t i = 0; i < copied.size(); ++i) {
            const speech::MessageEvent &e = copied[i];
            nlohmann::ordered_json event = {{"kind", e.kind}, {"srcStart", e.srcStart}, {"srcLen", e.srcLen},
                                            {"outStart", e.outStart}, {"value", e.value}};
            // times has one entry for each event at the same index. A start of -1 means the event
            // has no place in the audio, and the report then leaves out both times.
            if (times[i].startMs >= 0) {
                event["start"] = times[i].startMs;
                event["end"] = times[i].endMs;
            }
            // The array comes into being with its first event, so a message without events has no
            // "events" key.
            message["events"].push_back(event);
        }
        report["messages"].push_back(message);
    }
    stdClose(handle);
    // TPP_E_END is the normal way out of the loop; any other status is an error, and no report is
    // written.
    if (status != TPP_E_END) {
        std::cerr << "speak_text: stdGetMessage returned " << status << "\n";
        return 5;
    }
    report["ms"] = speaker->ElapsedMs();
    // The WAV is committed before the report is written, so a report exists only for audio that
    // was completed.
    if (!counting && !wav.Commit(error)) {
        std::cerr << "speak_text: " << error << "\n";
        return 3;
    }
    std::ofstream out(argv[first + 2]);
    out << report.dump(1) << "\n";
    return out ? 0 : 3;
}

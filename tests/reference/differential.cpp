// The shared reading and comparison of the differential tests.
#include "tests/reference/differential.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/host/module.h"

namespace differential {

namespace {

// Plays one text through a module's exports and logs every step as a labelled record, so that two
// builds can be compared entry by entry. ExpectSame runs Read once per build for each serving;
// Read sets up a fresh host, opens, sends the commands, then calls Get until a status ends the
// text.
HostMessage Get(const ModuleApi &api, TestHost &host, int32_t handle) {
    MessageBuffers buffers{};
    buffers.count = 2;
    OutputEvent *events = nullptr;
    int32_t status = api.getMessage(handle, &buffers, &events);
    bool delivered = status == TPP_OK || status == TPP_E_NO_INPUT;
    // Other statuses pass size 0, so no buffer bytes are copied. The copy must come before the
    // frees below.
    HostMessage message = CopyMessage(status, buffers, delivered ? buffers.slots[0].size : 0, events);
    host.FreeEvents(events);
    for (MessageSlot &slot : buffers.slots) host.HostFree(slot.data);
    return message;
}

}  // namespace

HostRecord Read(const ModuleApi &api, const TextCase &textCase, Serving serving) {
    TestHost host;
    host.SetText(textCase.text, {serving.piece}, serving.stall);
    for (const Word &word : textCase.dictionary) host.AddWord(word.word, word.answer, word.result);
    // Must precede the open, which is handed the host's table.
    if (!textCase.lookUp) host.SetUserDictionary(nullptr);
    HostRecord record;
    auto note = [&record](const std::string &call, int32_t status) {
        HostMessage result;
        result.status = status;
        record.push_back({call, result});
    };
    int32_t buffers = 0;
    int32_t handle = api.open(&buffers, host.callbacks, host.userData, TPP_TABLE_SIZE, nullptr, nullptr);
    note("stdOpen", handle);
    // A failed open leaves a record of one entry, with nothing to close.
    if (handle <= 0) return record;
    for (const std::vector<std::string> &command : textCase.commands) {
        std::vector<const char *> argv;
        std::string call = "stdCommand";
        for (const std::string &word : command) {
            // Borrows the string's characters; the command outlives the call.
            argv.push_back(word.c_str());
            call += " " + word;
        }
        note(call, api.command(handle, static_cast<int32_t>(argv.size()), argv.data(), 0, nullptr));
    }
    // Every call, "no text now" answers included; a text that never ends is cut off (and then
    // differs from the other side's, or both are wrong alike, which other tests catch).
    for (size_t calls = 0; calls < 4 * textCase.text.size() + 1000; ++calls) {
        record.push_back({"stdGetMessage", Get(api, host, handle)});
        int32_t status = record.back().result.status;
        // The ending status is already recorded here, so it is compared too.
        if (status != TPP_OK && status != TPP_E_NO_INPUT) break;
    }
    note("stdClose", api.close(handle));
    // Get has freed its buffers by now, so a nonzero count is what the module still holds.
    note("live blocks after stdClose", static_cast<int32_t>(host.LiveBlocks()));
    note("reader calls", static_cast<int32_t>(host.ReaderCalls()));
    // The cast may turn the digest negative, but equal digests stay equal.
    note("digest of the reader's requests", static_cast<int32_t>(host.RequestDigest()));
    for (const std::string &word : host.WordsAsked()) note("user dictionary asked for " + word, 0);
    return record;
}

void ExpectSame(const TextCase &textCase, const std::vector<Serving> &servings) {
    for (const Serving &serving : servings) {
        // Each build gets its own host, so no reader position or count carries over.
        HostRecord fast = Read(Module(), textCase, serving);
        HostRecord reference = Read(ReferenceModule(), textCase, serving);
        std::string difference = FirstDifference(fast, reference);
        EXPECT_TRUE(difference.empty()) << textCase.name << ", pieces of " << serving.piece
                                        << (serving.stall ? " with pauses" : "") << ": " << difference;
    }
}

// The header's extern declaration gives this const external linkage.
const std::vector<Serving> kEveryServing = {{1, false}, {2, false}, {3, false}, {7, false}, {8192, false},
                                            {1, true},  {2, true},  {3, true},  {7, true},  {8192, true}};

// Binary mode keeps CR LF as stored; a path that cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace differential

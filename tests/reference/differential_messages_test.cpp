// Many short messages, through hosts that offer their buffers back in different ways: the normal
// library and its reference build must leave the same bytes in both buffers, over their whole
// capacity, call by call, and give the same statuses, sizes and events.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/random_text.h"
#include "tests/reference/differential.h"

namespace {

using namespace differential;

// How the host hands the module its two buffers.
enum class Offer {
    kNever,          // null every call: the module allocates both, the host frees them after
    kModuleBuffers,  // null at first, then the module's own buffers offered back
    kOwnBuffers,     // the host's own pair, offered from the first call
    kTwoPairs,       // two pairs of the host's, offered in turn
    kSwapped,        // one pair of the host's, the blocks changing slots every call
};

struct Offering {
    const char *name;
    Offer offer;
    uint32_t capacity;  // of the host's own buffers
};

const std::vector<Offering> kOfferings = {
    {"the module's buffers, never offered", Offer::kNever, 0},
    {"the module's buffers, offered back", Offer::kModuleBuffers, 0},
    {"own buffers of 1280 bytes", Offer::kOwnBuffers, TPP_MESSAGE_BUFFER_SIZE},
    {"own buffers of 1281 bytes", Offer::kOwnBuffers, TPP_MESSAGE_BUFFER_SIZE + 1},
    {"own buffers of 4096 bytes", Offer::kOwnBuffers, 4096},
    {"two pairs of own buffers in turn", Offer::kTwoPairs, TPP_MESSAGE_BUFFER_SIZE},
    {"own buffers changing slots", Offer::kSwapped, 2000},
};

// The host's side of the buffers for one reading: its own blocks, those the module gave it, and
// the record it passes.
class BufferHost {
public:
    BufferHost(TestHost &host, const Offering &offering) : host_(host), offering_(offering) {
        int pairs = offering.offer == Offer::kTwoPairs ? 2 : 1;
        if (offering.offer == Offer::kOwnBuffers || offering.offer == Offer::kTwoPairs ||
            offering.offer == Offer::kSwapped)
            for (int i = 0; i < 2 * pairs; ++i) own_.push_back(host.HostAllocate(offering.capacity));
    }
    ~BufferHost() {
        for (void *block : own_) host_.HostFree(block);
        for (void *block : module_) host_.HostFree(block);
    }

    // The record for the next call: capacities in the size fields.
    MessageBuffers &Next() {
        record_.count = 2;
        switch (offering_.offer) {
            case Offer::kNever:
                record_.slots[0] = record_.slots[1] = MessageSlot{0, nullptr};
                break;
            case Offer::kModuleBuffers:
                for (int slot = 0; slot < 2; ++slot)
                    record_.slots[slot] = module_.size() == 2 ? MessageSlot{TPP_MESSAGE_BUFFER_SIZE, module_[slot]}
                                                              : MessageSlot{0, nullptr};
                break;
            case Offer::kOwnBuffers:
            case Offer::kTwoPairs:
            case Offer::kSwapped: {
                size_t pair = offering_.offer == Offer::kTwoPairs ? 2 * (calls_ % 2) : 0;
                bool swap = offering_.offer == Offer::kSwapped && calls_ % 2 == 1;
                int32_t size = static_cast<int32_t>(offering_.capacity);
                record_.slots[0] = MessageSlot{size, own_[pair + (swap ? 1 : 0)]};
                record_.slots[1] = MessageSlot{size, own_[pair + (swap ? 0 : 1)]};
                break;
            }
        }
        ++calls_;
        return record_;
    }

    // After the call: the blocks the module allocated are the host's now.
    void Taken() {
        if (offering_.offer == Offer::kNever) {
            for (MessageSlot &slot : record_.slots) host_.HostFree(slot.data);
        } else if (offering_.offer == Offer::kModuleBuffers && module_.size() < 2 && record_.slots[0].data &&
                   record_.slots[1].data) {
            module_ = {record_.slots[0].data, record_.slots[1].data};
        }
    }

    // Both buffers whole (the capacity the module may write, or more), or nothing when a slot is
    // empty.
    void Whole(HostMessage &into) const {
        if (!record_.slots[0].data || !record_.slots[1].data) return;
        size_t capacity = offering_.capacity ? offering_.capacity : size_t{TPP_MESSAGE_BUFFER_SIZE};
        into.text.assign(static_cast<const char *>(record_.slots[0].data), capacity);
        auto *counts = static_cast<const uint8_t *>(record_.slots[1].data);
        into.counts.assign(counts, counts + capacity);
    }

    const MessageBuffers &Record() const { return record_; }

private:
    TestHost &host_;
    Offering offering_;
    std::vector<void *> own_, module_;
    MessageBuffers record_{};
    size_t calls_ = 0;
};

void Note(HostRecord &record, const std::string &call, int32_t status) {
    HostMessage result;
    result.status = status;
    record.push_back({call, result});
}

// One stdGetMessage: the message as the host takes it, the sizes and the count of allocated
// buffers, and both buffers whole (before the host frees any). reader: the instance's table, whose
// event records these are.
void GetMessage(const ModuleApi &api, TestHost &reader, BufferHost &buffers, int32_t handle, HostRecord &record) {
    MessageBuffers &offered = buffers.Next();
    OutputEvent *events = nullptr;
    int32_t status = api.getMessage(handle, &offered, &events);
    bool delivered = status == TPP_OK || status == TPP_E_NO_INPUT;
    record.push_back({"stdGetMessage", CopyMessage(status, offered, delivered ? offered.slots[0].size : 0, events)});
    reader.FreeEvents(events);
    Note(record, "size of slot 0", offered.slots[0].size);
    Note(record, "size of slot 1", offered.slots[1].size);
    Note(record, "buffers allocated", offered.allocated);
    HostMessage whole;
    buffers.Whole(whole);
    record.push_back({"both buffers whole", whole});
    buffers.Taken();
}

// A reading from stdOpen to stdClose with the host's buffers offered as `offering` says; with
// twice, two instances read the text in turn, message by message, through the same buffers.
HostRecord ReadOffering(const ModuleApi &api, const TextCase &textCase, Serving serving, const Offering &offering,
                        bool twice) {
    TestHost host;
    host.SetText(textCase.text, {serving.piece}, serving.stall);
    TestHost second;
    second.SetText(textCase.text + " And the second.", {serving.piece + 1}, !serving.stall);
    for (TestHost *reader : {&host, &second}) {
        for (const Word &word : textCase.dictionary) reader->AddWord(word.word, word.answer, word.result);
        if (!textCase.lookUp) reader->SetUserDictionary(nullptr);
    }
    HostRecord record;
    std::vector<int32_t> handles;
    std::vector<TestHost *> readers;
    for (TestHost *reader : {&host, &second}) {
        if (reader == &second && !twice) break;
        int32_t count = 0;
        int32_t handle = api.open(&count, reader->callbacks, reader->userData, TPP_TABLE_SIZE, nullptr, nullptr);
        Note(record, "stdOpen", handle);
        if (handle <= 0) return record;
        for (const std::vector<std::string> &command : textCase.commands) {
            std::vector<const char *> argv;
            for (const std::string &word : command) argv.push_back(word.c_str());
            Note(record, "stdCommand", api.command(handle, static_cast<int32_t>(argv.size()), argv.data(), 0, nullptr));
        }
        handles.push_back(handle);
        readers.push_back(reader);
    }
    {
        BufferHost buffers(host, offering);
        std::vector<bool> reading(handles.size(), true);
        size_t limit = 4 * textCase.text.size() + 1000;
        for (size_t calls = 0; calls < limit; ++calls) {
            bool any = false;
            for (size_t i = 0; i < handles.size(); ++i) {
                if (!reading[i]) continue;
                any = true;
                GetMessage(api, *readers[i], buffers, handles[i], record);
                int32_t status = record[record.size() - 5].result.status;
                reading[i] = status == TPP_OK || status == TPP_E_NO_INPUT;
            }
            if (!any) break;
        }
    }
    for (int32_t handle : handles) Note(record, "stdClose", api.close(handle));
    Note(record, "live blocks after stdClose", static_cast<int32_t>(host.LiveBlocks() + second.LiveBlocks()));
    Note(record, "reader calls", static_cast<int32_t>(host.ReaderCalls() + second.ReaderCalls()));
    return record;
}

void ExpectSameOffered(const TextCase &textCase, const std::vector<Serving> &servings, bool twice = false) {
    for (const Offering &offering : kOfferings) {
        // Two readers share only the host's own buffers: the module's are each instance's table's.
        if (twice && (offering.offer == Offer::kNever || offering.offer == Offer::kModuleBuffers)) continue;
        for (const Serving &serving : servings) {
            HostRecord fast = ReadOffering(Module(), textCase, serving, offering, twice);
            HostRecord reference = ReadOffering(ReferenceModule(), textCase, serving, offering, twice);
            std::string difference = FirstDifference(fast, reference);
            EXPECT_TRUE(difference.empty()) << textCase.name << ", " << offering.name << (twice ? ", two readers" : "")
                                            << ", pieces of " << serving.piece << (serving.stall ? " with pauses" : "")
                                            << ": " << difference;
        }
    }
}

// Short sentences of two to six words, as in dialogue: most of plain words (the chunks of word
// markers alone that the segmenter cuts whole), some with a word that the encoding changes or
// the abbreviation dictionary knows, or with a tag, and now and then a long sentence: its
// events reach far into buffer 1, and the short messages after it must not leave any of them
// standing.
std::string ShortSentences(unsigned seed, size_t sentences) {
    static const std::vector<std::string> kPlain = {"it", "is", "not", "here", "come", "back", "now",
                                                    "we", "can", "go", "they", "said", "so", "well",
                                                    "then", "look", "at", "that", "yes", "no"};
    static const std::vector<std::string> kSpecial = {"Mr.", "e.g.", "caf\xE9", "\x80" "5", "NATO", "3.5",
                                                      "\x93quoted\x94", "Stra\xDF" "e"};
    static const std::vector<std::string> kTags = {ESC + "N7", ESC + "\\PAU=20\\", ESC + "R5", ESC + "\"",
                                                   ESC + "@N", ESC + "\\MRK=3\\", ESC + "C"};
    static const char *const kEnds[] = {". ", "? ", "! ", ".\n", ". ", ".  "};
    std::mt19937 random(seed);
    std::string text;
    for (size_t s = 0; s < sentences; ++s) {
        size_t words = random() % 23 == 0 ? 120 + random() % 80 : 2 + random() % 5;
        size_t start = text.size();
        for (size_t w = 0; w < words; ++w) {
            if (w) text += ' ';
            unsigned pick = random() % 40;
            if (pick == 0)
                text += ESC + "/" + kPlain[random() % kPlain.size()] + ESC + "/";  // spelled, and back
            else if (pick < 5)
                text += kSpecial[random() % kSpecial.size()];
            else
                text += kPlain[random() % kPlain.size()];
            if (random() % 15 == 0) text += kTags[random() % kTags.size()];
        }
        // A capital after the end, as the next sentence's start must have.
        if (text[start] >= 'a' && text[start] <= 'z') text[start] = static_cast<char>(text[start] - 'a' + 'A');
        text += kEnds[random() % 6];
    }
    return text;
}

const char *const kReadModes[] = {"sentence", "word", "spell", "terminator"};

TEST(MessageBuffers, ShortMessagesInEveryReadModeAndOffering) {
    for (unsigned seed = 0; seed < 10; ++seed) {
        // Seeds 8 and 9: the sentence read mode by default, without a command.
        std::vector<std::vector<std::string>> commands;
        if (seed < 8) commands.push_back({"set", "readmode", kReadModes[seed % 4]});
        if (seed % 2 == 1) commands.push_back({"Ms", "65535"});  // word events: counts at most positions
        // Most without a user dictionary callback, as a host that cares about speed has none.
        TextCase textCase{"short sentences " + std::to_string(seed), ShortSentences(seed, seed % 4 == 2 ? 25 : 60),
                          commands, {}, seed % 3 == 2};
        ExpectSameOffered(textCase, {{8192, false}, {3, true}, {7, false}});
    }
}

// Texts whose ends leave events without text of their own, textless messages between texts of
// other lengths, markers beyond the last word, and a sentence longer than the buffer; with and
// without a user dictionary callback.
TEST(MessageBuffers, LastEventsAndTextlessMessages) {
    std::string longSentence = "It";
    for (int i = 0; i < 400; ++i) longSentence += i % 7 ? " word" : " caf\xE9";
    const std::vector<TextCase> cases = {
        {"a tag after the last word", "Go now. Come back" + ESC + "N5", {{"Ms", "65535"}}, {}},
        {"tags only at the end", ShortSentences(11, 12) + ESC + "\\PAU=5\\" + ESC + "N9" + ESC + "\\MRK=2\\", {}, {}},
        {"mode switches between sentences",
         "It is long and it goes on and on and on. " + ESC + "%french" + "Oui. " + ESC + "\\ART=P\\" + "No. " +
             ESC + "%text" + "Yes.", {{"Ms", "65535"}}, {}},
        {"a long message then short ones", ShortSentences(12, 3) + std::string(900, 'x') + ". A. B. C" + ESC + "N1",
         {{"Ms", "65535"}}, {}},
        {"spelled words between", "Say " + ESC + "/abc" + ESC + "/ now. " + ESC + "\\SPELL=ON\\" + "Xy. " + ESC +
                                      "\\SPELL=OFF\\" + "Done.", {{"set", "readmode", "word"}}, {}},
        {"a sentence longer than the buffer between short ones", "Go. " + longSentence + ". No. Yes.", {}, {}},
    };
    for (TextCase textCase : cases)
        for (bool lookUp : {true, false}) {
            textCase.lookUp = lookUp;
            ExpectSameOffered(textCase, {{8192, false}, {1, true}, {5, false}});
        }
}

// Chunks that open with a mode in force, which each chunk's head restates, between chunks that
// open with none: the spelling state, a spelled or spoken region, a pronunciation and spelling
// tags, over many short sentences each.
TEST(MessageBuffers, ChunksOpeningWithModesInForce) {
    const std::string few = ShortSentences(31, 6);
    std::string region;  // a region's text runs on into the next chunk past the chunk's soft limit
    while (region.size() < 61000) region += "ab. cd ";
    const std::vector<TextCase> cases = {
        {"spelling on across sentences", few + ESC + "\\SPELL=ON\\" + few + ESC + "\\SPELL=OFF\\" + few, {}, {}},
        {"a pronunciation across sentences", few + ESC + "\\PRON=ADDR\\" + few + ESC + "\\PRON=STD\\" + few,
         {{"Ms", "65535"}}, {}},
        {"a spelling toggle across sentences", few + ESC + "/" + few + ESC + "/" + few, {}, {}},
        {"a spelled region across sentences", few + ESC + "/+" + few + ESC + "/+" + few, {{"Ms", "65535"}}, {}},
        {"a spoken region across sentences", few + ESC + "/~" + few + ESC + "/~" + few, {}, {}},
        {"modes opened and closed sentence by sentence",
         "Go. " + ESC + "\\PRON=ADDR\\" + "Now. " + ESC + "\\SPELL=ON\\" + "Ab. " + ESC + "\\PRON=STD\\" +
             "Cd. " + ESC + "\\SPELL=OFF\\" + "Yes. " + few,
         {{"set", "readmode", "word"}}, {}},
    };
    for (const TextCase &textCase : cases) ExpectSameOffered(textCase, {{8192, false}, {1, true}, {3, false}});
    // A region runs on into the next chunk only past the soft limit: large pieces, to keep it short.
    const std::vector<TextCase> longRegions = {
        {"a spelled region past a chunk's length", few + ESC + "/+" + region + ESC + "/+" + few, {}, {}},
        {"a spoken region past a chunk's length", few + ESC + "/~" + region + ESC + "/~" + few, {}, {}},
    };
    for (const TextCase &textCase : longRegions) ExpectSameOffered(textCase, {{8192, false}, {4096, true}});
}

// Two instances taking turns with the same buffers: what one left in them says nothing of what
// the other will find there.
TEST(MessageBuffers, TwoInstancesSharingBuffers) {
    for (unsigned seed = 20; seed < 24; ++seed) {
        std::vector<std::vector<std::string>> commands = {{"set", "readmode", kReadModes[seed % 4]}, {"Ms", "65535"}};
        TextCase textCase{"short sentences " + std::to_string(seed), ShortSentences(seed, 30), commands, {}, false};
        ExpectSameOffered(textCase, {{8192, false}, {2, true}}, true);
    }
}

// The generated texts of the general differential test, with the host's buffers offered back.
TEST(MessageBuffers, GeneratedTextsOfferedBack) {
    static const std::vector<std::string> kPieces = {
        "word", "and", "the", "Hello", "Mr.", "e.g.", "3.5", ". ", ". ", "! ", "? ", " ", "  ", "\n", "\r\n",
        "\x93quoted\x94.", "\x80" "5", "caf\xE9", std::string(1, '\0'), std::string(300, 'z'), ESC + "N12",
        ESC + "%french", ESC + "%text", ESC + "/", ESC + "/+", ESC + "E", ESC + "\\PAU=100\\", ESC + "\\SPELL=ON\\",
        ESC + "\\SPELL=OFF\\", ESC + "\\PRON=ADDR\\", ESC + "\\PRON=STD\\", ESC + "\\ART=P\\", ESC + "\\TONE=c\\",
        ESC + "\\RST\\", ESC + "M1", ESC + "M2", ESC + "\"", ESC + "@N",
    };
    for (unsigned seed = 0; seed < 8; ++seed) {
        std::vector<std::vector<std::string>> commands = {{"set", "readmode", kReadModes[seed % 4]}};
        if (seed % 3 == 0) commands.push_back({"Ms", "65535"});
        TextCase textCase{"generated text " + std::to_string(seed),
                          RandomText(kPieces, 100 + seed, RandomTextShape{80, 200, 3}), commands, {}, seed % 2 == 0};
        ExpectSameOffered(textCase, {{8192, false}, {3, true}});
    }
}

}  // namespace

// The benchmark's table of inputs and the variants of the corpus they read.
#include "bench/inputs.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>

#include "bench/dense_text.h"

namespace {

// InputRows() lists the benchmark's runs, each naming its text by a TextKind, and BenchTexts turns
// that kind into the text itself. Variants are made from the corpus or its small form on first
// request, then kept until Release, so that the large ones need not all be in memory together. The
// dictionary is likewise made once, from the small text, and its keys point into strings that
// BenchTexts owns.
const std::string ESC = "\x1b";

// Every 20th sentence between SPELL=ON and SPELL=OFF.
std::string WithSpelledRegions(const std::string &text) {
    std::string out;
    int sentences = 0;
    bool open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // A sentence ends at a full stop followed by a blank. The stop is already copied, so a tag
        // lands between the two.
        if (text[i] == '.' && i + 1 < text.size() && text[i + 1] == ' ') {
            ++sentences;
            // An open region is closed first, so it covers one sentence: the end of the 20th turns
            // spelling on, the end of the 21st turns it off, and the next begins after the 40th.
            if (open) {
                out += ESC + "\\SPELL=OFF\\";
                open = false;
            } else if (sentences % 20 == 0) {
                out += ESC + "\\SPELL=ON\\";
                open = true;
            }
        }
    }
    return out;
}

std::string Repeat(const std::string &text, size_t times) {
    std::string out;
    // The exact size is reserved at once; growing step by step towards 100 MB would copy the text
    // repeatedly and hold two buffers meanwhile.
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// The piece is 22 bytes long and holds no punctuation or line end; 2,728 of them make 60,016
// bytes.
std::string NoBreak() {
    std::string text;
    while (text.size() < 60000) text += "word and another word ";
    return text;
}

std::string TagRun() {
    std::string text;
    // The digit runs from 1 to 9 and starts over, so each tag is three bytes and the whole text
    // 30,000, with no word between the tags.
    for (int i = 0; i < 10000; ++i) text += ESC + "R" + std::to_string(i % 9 + 1);
    return text;
}

// The most frequent words of the text, in order.
std::vector<std::string> MostFrequentWords(const std::string &text, size_t count) {
    // Words are split only at blanks and line ends, so "end" and "end." are counted apart, as are
    // "The" and "the".
    std::unordered_map<std::string, long> frequency;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r') {
            // The test skips the empty words between neighbouring separators, as in a CR LF pair.
            if (!word.empty()) ++frequency[word];
            word.clear();
        } else {
            word += c;
        }
    }
    std::vector<std::pair<long, std::string>> ranked;
    for (auto &entry : frequency) ranked.push_back({entry.second, entry.first});
    // Sorting through reverse iterators puts the highest count first. Equal counts fall back on
    // the word, in descending order, so the result does not depend on the hash map's order: 7
    // "and", 9 "of", 7 "the" become of, the, and.
    std::sort(ranked.rbegin(), ranked.rend());
    std::vector<std::string> words;
    for (size_t i = 0; i < ranked.size() && i < count; ++i) words.push_back(ranked[i].second);
    return words;
}

constexpr HostKind kPlain = HostKind::kPlainMalloc;
constexpr HostKind kWarm = HostKind::kWarmFreeLists;
constexpr HostKind kOffered = HostKind::kOfferedBuffers;

}  // namespace

// The table is built on the first call and stays for the rest of the program, so references to its
// rows remain valid.
const std::vector<InputRow> &InputRows() {
    static const std::vector<InputRow> kRows = {
        {"corpus 10 MB, sentence mode", Group::Variant, TextKind::kCorpus, "sentence", false, false, kPlain},
        {"corpus 10 MB, sentence mode, warm free lists", Group::Variant, TextKind::kCorpus, "sentence", false, false,
         kWarm},
        {"corpus 10 MB, sentence mode, offered buffers", Group::Variant, TextKind::kCorpus, "sentence", false, false,
         kOffered},
        {"1 MB, offered buffers", Group::Variant, TextKind::kSmall, "sentence", false, false, kOffered},
        {"1 MB, a tag every 5 words", Group::Variant, TextKind::kTagged, "sentence", false, false, kPlain},
        {"1 MB, a tag every 5 words, offered buffers", Group::Variant, TextKind::kTagged, "sentence", false, false,
         kOffered},
        {"1 MB, SSML-style, offered buffers", Group::Variant, TextKind::kSentenceTagged, "sentence", false, false,
         kOffered},
        {"1 MB, word read mode", Group::Variant, TextKind::kSmall, "word", false, false, kPlain},
        {"1 MB, word read mode, warm free lists", Group::Variant, TextKind::kSmall, "word", false, false, kWarm},
        {"1 MB, spell read mode", Group::Variant, TextKind::kSmall, "spell", false, false, kPlain},
        {"1 MB, spell read mode, warm free lists", Group::Variant, TextKind::kSmall, "spell", false, false, kWarm},
        {"1 MB, word read mode, offered buffers", Group::Variant, TextKind::kSmall, "word", false, false, kOffered},
        {"1 MB, spell read mode, offered buffers", Group::Variant, TextKind::kSmall, "spell", false, false, kOffered},
        {"1 MB, SPELL=ON every 20th sentence", Group::Variant, TextKind::kSpelled, "sentence", false, false, kPlain},
        {"1 MB, user dictionary of 1,000 words", Group::Variant, TextKind::kSmall, "sentence", true, false, kPlain},
        {"1 MB, user dictionary of 1,000 words, offered buffers", Group::Variant, TextKind::kSmall, "sentence", true,
         false, kOffered},
        {"scaling: 1 MB", Group::Scaling, TextKind::kSmall, "sentence", false, false, kPlain},
        {"scaling: 10 MB", Group::Scaling, TextKind::kCorpus, "sentence", false, false, kPlain},
        {"scaling: 100 MB (corpus 10 times)", Group::Scaling, TextKind::kLarge, "sentence", false, false, kPlain},
        {"60 KB sentence without a break", Group::Pathological, TextKind::kNoBreak, "sentence", false, false, kPlain},
        {"60 KB SPELL=ON region", Group::Pathological, TextKind::kSpelledRegion, "sentence", false, true, kPlain},
        {"10,000 tags in a row", Group::Pathological, TextKind::kTagRun, "sentence", false, false, kPlain},
        {"1 MB of line ends", Group::Pathological, TextKind::kLineEnds, "sentence", false, false, kPlain},
    };
    return kRows;
}

BenchTexts::BenchTexts(std::string corpus, std::string small) : corpus_(std::move(corpus)), small_(std::move(small)) {}

// Returns a reference, not a copy; for a made variant it shows the text only until Release is
// called for that kind.
const std::string &BenchTexts::Text(TextKind kind) {
    if (kind == TextKind::kCorpus) return corpus_;
    if (kind == TextKind::kSmall) return small_;
    // The enum's value is the index into both made_ and isMade_, so a new kind needs room in each.
    size_t index = static_cast<size_t>(kind);
    if (isMade_[index]) return made_[index];
    switch (kind) {
        case TextKind::kTagged: made_[index] = WithTags(small_); break;
        case TextKind::kSentenceTagged: made_[index] = WithSentenceTags(small_); break;
        case TextKind::kSpelled: made_[index] = WithSpelledRegions(small_); break;
        case TextKind::kLarge: made_[index] = Repeat(corpus_, 10); break;
        case TextKind::kNoBreak: made_[index] = NoBreak(); break;
        case TextKind::kSpelledRegion:
            // substr takes fewer bytes when the small text is shorter than 60,000, and its cut may
            // fall inside a word.
            made_[index] = ESC + "\\SPELL=ON\\" + small_.substr(0, 60000) + ESC + "\\SPELL=OFF\\";
            break;
        case TextKind::kTagRun: made_[index] = TagRun(); break;
        case TextKind::kLineEnds: made_[index] = std::string(1000000, '\n'); break;
        // Both kinds have returned above; naming them here keeps compilers that warn of unhandled
        // enum values quiet.
        case TextKind::kCorpus:
        case TextKind::kSmall: break;
    }
    // Set only after the text is complete, so an exception while making it leaves the kind unmade
    // and the next request tries again.
    isMade_[index] = true;
    return made_[index];
}

void BenchTexts::Release(TextKind kind) {
    size_t index = static_cast<size_t>(kind);
    // Assigning a new string gives the memory back, where clear() would usually keep the capacity.
    // The corpus and the small text live outside made_, so releasing their kinds leaves them
    // intact.
    made_[index] = std::string();
    isMade_[index] = false;
}

// Each of the 1,000 most frequent words of the 1 MB corpus, answered in capitals.
const BenchDictionary &BenchTexts::Dictionary() {
    if (!dictionary_.empty()) return dictionary_;
    for (const std::string &word : MostFrequentWords(small_, 1000)) {
        std::string answer = word;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which bytes above 0x7F have where char is signed.
        std::transform(answer.begin(), answer.end(), answer.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        // The dictionary's keys are views, so their characters must stay put for as long as it is
        // used. The loop's word dies with the loop, and a short string held directly in a vector
        // would move when the vector grows; behind a pointer it does not.
        words_.push_back(std::make_unique<std::string>(word));
        dictionary_[*words_.back()] = answer;
    }
    return dictionary_;
}

// Seeds: each sample text plainly, in small paused pieces with commands, and with failures.
#include "fuzz/seed_corpus.h"

#include "fuzz/fuzz_input.h"
#include "tests/host/sample_texts.h"

namespace {

// Script steps (fuzz_driver.cpp): the operation in the low 3 bits, its parameter above.
enum Step : uint8_t { kGet = 0, kPausedGet = 1, kOtherBuffers = 2, kCommand = 3, kMalformed = 4,
                      kSetResources = 5, kReopen = 6, kEmptyPiece = 7 };
// StepWith(kCommand, 5) gives 3 | 5 << 3 = 43. A parameter above 31 would lose its high bits in
// the cast to one byte.
uint8_t StepWith(Step step, unsigned parameter) { return static_cast<uint8_t>(step | (parameter << 3)); }

// The dictionary is on but has no answers yet, and every other choice keeps its zero default: no
// failures, no stretching, an empty script.
FuzzCase Plain(const std::string &text) {
    FuzzCase c;
    c.flags = FuzzCase::kDictionary;
    c.text = text;
    return c;
}

// The sample's first answers, each picked by whatever forms hash to it.
void AddAnswers(FuzzCase &c, const SampleText &sample) {
    // The format carries at most three answers, each with a one-byte body length, hence the stop
    // at 3 and the cut to 255 bytes.
    for (const SampleWord &word : sample.words) {
        if (c.answers.size() == 3) break;
        FuzzAnswer answer;
        answer.result = static_cast<int8_t>(word.result);
        answer.body = word.answer.substr(0, 255);
        c.answers.push_back(answer);
    }
}

}  // namespace

// Each seed is encoded as it is added, so a case may be copied and changed afterwards. Names
// become file names in one folder and must differ, or a later seed overwrites an earlier one.
std::vector<std::pair<std::string, std::string>> SeedInputs() {
    std::vector<std::pair<std::string, std::string>> seeds;
    auto add = [&seeds](const std::string &name, const FuzzCase &c) { seeds.emplace_back(name, EncodeFuzzCase(c)); };

    for (const SampleText &sample : SampleTexts()) {
        const std::string name = sample.name;
        FuzzCase plain = Plain(sample.text);
        AddAnswers(plain, sample);
        add(name, plain);

        FuzzCase pieces = plain;
        // Reads of 1, 2, 3 and 5 bytes in turn make words and escape sequences straddle the
        // reader's pieces.
        pieces.pieces[0] = 1, pieces.pieces[1] = 2, pieces.pieces[2] = 3, pieces.pieces[3] = 5;
        pieces.eventMask = 0xFF;
        pieces.script = {kPausedGet, kGet, kEmptyPiece, StepWith(kCommand, 5), kPausedGet, kOtherBuffers,
                         StepWith(kMalformed, 0), StepWith(kMalformed, 2), kSetResources, StepWith(kCommand, 1),
                         kGet, StepWith(kCommand, 10), kPausedGet, StepWith(kCommand, 3), kGet, kReopen, kGet};
        add(name + "-pieces", pieces);

        FuzzCase once = plain;
        once.flags |= FuzzCase::kOfferBuffers;
        // sticky stays 0, so the ninth allocation and the second event fail once each and later
        // requests are served again.
        once.failAllocationAt = 9;
        once.failEventAt = 2;
        add(name + "-failures", once);

        FuzzCase sticky = plain;
        sticky.failReallocationAt = 1;
        // Bit 1 stands for reallocation: the first one fails and so does each one after it.
        sticky.sticky = 2;
        add(name + "-sticky", sticky);
    }

    int other = 0;
    for (const std::string &text : OtherTestTexts()) add("other-" + std::to_string(++other), Plain(text));

    // Long inputs from short seeds: the middle third of the text is repeated.
    const std::string E = "\x1b";
    struct Stretched {
        const char *name;
        std::string text;
        uint8_t repeat;
    } stretched[] = {
        {"long-words", "Start with some words here and there, end.", 160},
        {"long-plus-region", E + "/+" + "region text\nmore" + E + "/+" + " after.", 160},
        {"long-tilde-region", E + "/~" + "region text\nmore" + E + "/~" + " after.", 160},
        {"long-terminator-line", E + "M3" + "a line. with sentences! ok\nnext", 160},
        {"long-spell-on", E + "\\SPELL=ON\\" + "abcdefghijklmnopqrstuvwxyz0123456789" + " end.", 30},
        {"long-prn", E + "\\PRN=" + "t@m8tot@m8tot@m8to" + "\\ after.", 120},
        {"long-word", "Start xxxxxxxxxxxxxxxxxxxxxxxxx. Rest here.", 1},
        {"euro-signs", "Prices \x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x7f total.", 1},
    };
    // The repeat count is an upper bound, as ServedText also stops at 128 KiB. For "long-words",
    // 42 bytes give a middle third of 14; 64 * 160 = 10240 copies would be too long, so 9360 are
    // used and 131068 bytes served.
    for (const Stretched &s : stretched) {
        FuzzCase c = Plain(s.text);
        c.flags |= FuzzCase::kStretch;
        c.repeat = s.repeat;
        add(s.name, c);
    }

    // Huge and odd dictionary answers, one of each shape.
    FuzzCase answers = Plain("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu.");
    // 12 is a plain answer of 65535 bytes, 13 the same length starting with 0x10, and 8 | 2 one of
    // 1024 bytes starting with 0x11 and "+".
    for (uint8_t shape : {uint8_t(12), uint8_t(13), uint8_t(8 | 2)}) {
        FuzzAnswer answer;
        answer.shape = shape;
        answer.body = "big answer ";
        answers.answers.push_back(answer);
    }
    add("huge-answers", answers);
    FuzzCase odd = answers;
    odd.answers[0].shape = 16 | 1;  // 0x10 and nothing else
    odd.answers[1] = FuzzAnswer{0, 0, ""};
    odd.answers[2].shape = 0;
    // With shape 0 and no body this answer has zero bytes, yet its result is still 1, found. The
    // second answer is empty too but says stop.
    odd.answers[2].body = "";
    add("odd-answers", odd);
    return seeds;
}

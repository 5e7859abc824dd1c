// The dense-text table: texts with a tag every few words or bytes, SSML-style sentence and
// prosody tags, short sentences, runs of abbreviations, initials and spelling toggles, each
// timed against prose in rounds taken in turn with it, and counted in the flex floor's tokens
// (words, blank runs and marks), so that texts of different density compare per unit of work.
#include "bench/dense_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/anchors.h"
#include "bench/bench_host.h"
#include "bench/floor_counts.h"

namespace {

// PrintDenseTextTable takes the list from Texts(), makes each text from the prose or from a seeded
// generator, counts its tokens with Tokens() and times it with BestInTurn. Timing alternates the
// text with the prose, so both sides of a ratio meet the machine in much the same state. The
// perByte flag of an entry decides whether its target is judged by throughput or by time per
// token. Token counts pass through the global gFloorCounts, so they are read straight after the
// scan that made them. WithTags and WithSentenceTags also serve the table of inputs.
const std::string ESC = "\x1b";
constexpr size_t kBytes = 1000000;

// Pieces picked at random (the same every run) and joined up to about kBytes.
std::string Pick(const std::vector<std::string> &pieces, unsigned seed,
                 const std::function<std::string(std::mt19937 &, const std::string &)> &shape) {
    // The standard fixes this engine's sequence for a given seed, and the shapes reduce its draws
    // with % instead of a distribution, whose results may differ between libraries.
    std::mt19937 random(seed);
    // The size is tested before each piece, so the text ends on a whole piece and may pass kBytes
    // by part of one.
    std::string out;
    while (out.size() < kBytes) out += shape(random, pieces[random() % pieces.size()]);
    return out;
}

// Sentences of two to six words, as in dialogue.
std::string ShortSentences() {
    const std::vector<std::string> words = {"it", "is", "not", "here", "come", "back", "now", "we", "can", "go",
                                            "they", "said", "so", "well", "then", "look", "at", "that", "yes", "no"};
    // The full stop is listed twice, so about half of the sentences end with it.
    const char *ends[] = {". ", "? ", "! ", ". "};
    return Pick(words, 1, [&](std::mt19937 &random, const std::string &first) {
        // The arithmetic needs a lower-case ASCII first letter: 'i' is 105, less 97 plus 65 gives
        // 73, 'I'. A word added to the list must begin with one.
        std::string sentence(1, static_cast<char>(first[0] - 'a' + 'A'));
        sentence += first.substr(1);
        // The remainder is 0 to 4, so n is 1 to 5; with the opening word that makes two to six.
        for (unsigned n = 1 + random() % 5; n > 0; --n) sentence += " " + words[random() % words.size()];
        return sentence + ends[random() % 4];
    });
}

// Runs of two to seven abbreviations that do not end a sentence, then a word and a full stop.
std::string AbbreviationRuns() {
    const std::vector<std::string> abbreviations = {"Mr.", "Dr.", "Prof.", "Mrs.", "Gen.", "Col.", "Capt.",
                                                    "St.", "etc.", "e.g.", "i.e.", "vs.", "approx.", "Mon.",
                                                    "Tue.", "Jan.", "Feb.", "a.k.a."};
    return Pick(abbreviations, 2, [&](std::mt19937 &random, const std::string &first) {
        std::string run = first;
        for (unsigned n = 1 + random() % 6; n > 0; --n) run += " " + abbreviations[random() % abbreviations.size()];
        // The plain word and its full stop close the run, and the last blank keeps it apart from
        // the next one.
        return run + " Smith came. ";
    });
}

// Names with one to three initials.
std::string Initials() {
    return Pick({"Tolkien", "Lewis", "Eliot", "Wells", "Austen", "Brown", "Jones"}, 3,
                [](std::mt19937 &random, const std::string &name) {
                    std::string out;
                    for (unsigned n = 1 + random() % 3; n > 0; --n) out += std::string(1, 'A' + random() % 26) + ". ";
                    // Three names in four are followed by " and ", so a sentence holds four names
                    // on average.
                    return out + name + (random() % 4 ? " and " : " met him. ");
                });
}

// A short prosody tag after every short word: a tag every six or seven bytes.
std::string TagEveryFewBytes() {
    const char *letters = "RIV";
    return Pick({"go", "and", "then", "we", "say", "it"}, 4, [=](std::mt19937 &random, const std::string &word) {
        // The digit stays within 1 to 9, so a tag is three bytes; "go" with its tag and a blank
        // comes to six.
        std::string tag = ESC + letters[random() % 3] + std::to_string(1 + random() % 9);
        return word + tag + (random() % 12 ? " " : ". ");
    });
}

// Short words spelled out between two toggles, amid plain words.
std::string SpellingToggles() {
    return Pick({"AB", "xyz", "Q7", "abc", "NB"}, 5, [](std::mt19937 &random, const std::string &word) {
        // The same toggle opens and closes the spelling, so each piece must hold two of them; with
        // an odd number the following pieces would be read the wrong way round.
        return "see " + ESC + "/" + word + ESC + "/" + (random() % 6 ? " and " : " now. ");
    });
}

struct Text {
    const char *name;
    // Receives the prose for every entry, though only the two tagged texts are derived from it.
    std::function<std::string(const std::string &prose)> make;
    bool perByte;  // target: MB/s against prose's; otherwise time per token against prose's
};

// The names are also what the `only` filter searches, and they fit the 48 columns of the printed
// table.
std::vector<Text> Texts() {
    return {
        {"prose with a tag every 5 words", WithTags, true},
        {"SSML-style: ESC E and a rate tag every sentence", WithSentenceTags, true},
        {"short sentences", [](const std::string &) { return ShortSentences(); }, false},
        {"abbreviation runs", [](const std::string &) { return AbbreviationRuns(); }, false},
        {"initials", [](const std::string &) { return Initials(); }, false},
        {"a prosody tag every few bytes", [](const std::string &) { return TagEveryFewBytes(); }, false},
        {"spelling toggles", [](const std::string &) { return SpellingToggles(); }, false},
    };
}

// The best runs of a text and of prose through one host, in rounds taken in turn.
struct Pair {
    // The two may come from different rounds, since each side keeps its own fastest run.
    PipelineRun text, prose;
};

// Runs at least 3 rounds and at most 400, stopping in between once the measured seconds of both
// texts reach the budget. With a budget of 0.1 and 0.06 s a round, the sum passes it after the
// second round, yet the third still runs.
Pair BestInTurn(const std::string &text, const std::string &prose, HostKind host, double seconds) {
    Pair best;
    double spent = 0;
    for (int round = 0; round < 400 && (round < 3 || spent < seconds); ++round) {
        PipelineRun p = RunPipeline(prose, "sentence", nullptr, host);
        PipelineRun t = RunPipeline(text, "sentence", nullptr, host);
        spent += p.seconds + t.seconds;
        // Round 0 is always taken, because a fresh PipelineRun holds 0 seconds and no run could
        // beat that.
        if (round == 0 || p.seconds < best.prose.seconds) best.prose = p;
        if (round == 0 || t.seconds < best.text.seconds) best.text = t;
    }
    return best;
}

long Tokens(const std::string &text) {
    RunFloor(text);
    return gFloorCounts.Tokens();
}

}  // namespace

// Counts blanks, not words, so a double blank counts twice and a line end not at all. In "a b c d
// e f" the fifth blank follows e, and the tag lands directly before f.
std::string WithTags(const std::string &text) {
    // A hex escape takes in every hex digit after it. These literals work because R, I, N and the
    // backslash are not hex digits; a tag beginning with A to F or a digit must be joined to ESC
    // instead.
    const char *tags[] = {"\x1bR7", "\x1bI3", "\x1bN", "\x1b\\PAU=200\\", "\x1b\\RATE=5\\", "\x1bI5"};
    std::string out;
    out.reserve(text.size() + text.size() / 6);
    int words = 0, tag = 0, bookmark = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == ' ' && ++words % 5 == 0) {
            std::string t = tags[tag++ % 6];
            // The bookmark tag gets a running number, so no two bookmarks in a text are alike.
            if (t == "\x1bN") t += std::to_string(++bookmark);
            out += t;
        }
    }
    return out;
}

// Tags go in after a sentence end, so the text's opening sentence carries none. Any mark followed
// by a blank counts as an end, the one in "Dr. " included.
std::string WithSentenceTags(const std::string &text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    int sentences = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        bool end = (text[i] == '.' || text[i] == '?' || text[i] == '!') && i + 1 < text.size() && text[i + 1] == ' ';
        if (end) {
            out += ' ';
            // The blank was written just above, ahead of the tags; stepping over it keeps it from
            // being copied twice.
            ++i;
            // The rate runs through 4, 5, 6 and back to 4, so neighbouring sentences differ. ESC
            // is joined to "E" because "\x1bE" would be read as one longer hex escape.
            out += ESC + "E" + ESC + "\\RATE=" + std::to_string(4 + sentences++ % 3) + "\\";
        }
    }
    return out;
}

namespace {

// One run of each text through the buffer-offering host, for instruction counts.
void RunDenseTextsOnce(const std::string &prose, const std::string &only) {
    for (const Text &entry : Texts()) {
        if (!only.empty() && std::string(entry.name).find(only) == std::string::npos) continue;
        std::string text = entry.make(prose);
        long tokens = Tokens(text);
        PipelineRun run = RunPipeline(text, "sentence", nullptr, HostKind::kOfferedBuffers);
        std::printf("%s: %.2f MB, %ld tokens, %ld messages, %ld events, %.3f s once through the buffer-offering host\n",
                    entry.name, text.size() / 1e6, tokens, run.messages, run.events, run.seconds);
    }
}

}  // namespace

void PrintDenseTextTable(const std::string &prose, bool quick, bool once, const std::string &only) {
    if (once) {
        RunDenseTextsOnce(prose, only);
        return;
    }
    // The budget holds for each call of BestInTurn, so a text spends it twice, once per host, and
    // shares it with the prose.
    double seconds = quick ? 0.1 : 1.0;
    long proseTokens = Tokens(prose);
    std::printf("\nDense text against prose (%ld tokens of the flex floor in %.2f MB, %.1f bytes per token), each in "
                "rounds taken in turn with prose, through the buffer-offering host and the plain malloc host\n\n",
                proseTokens, prose.size() / 1e6, static_cast<double>(prose.size()) / proseTokens);
    std::printf("| %-48s | %5s | %7s | %6s | %7s | %7s | %7s | %7s | %7s | %-19s |\n", "text", "MB", "tokens", "B/tok",
                "ns/tok", "x prose", "MB/s", "x prose", "plain", "target");
    std::printf("| %-48s | %5s | %7s | %6s | %7s | %7s | %7s | %7s | %7s | %-19s |\n", "", "", "", "", "offered",
                "per tok", "offered", "MB/s", "x/tok", "");
    // Each rule is two dashes wider than its column, for the blanks on either side: 48 becomes 50,
    // 5 becomes 7. A change of width has to be made in the headings, here and in the row format.
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(50, '-').c_str(), std::string(7, '-').c_str(),
                std::string(9, '-').c_str(), std::string(8, '-').c_str(), std::string(9, '-').c_str(),
                std::string(9, '-').c_str(), std::string(9, '-').c_str(), std::string(9, '-').c_str(),
                std::string(9, '-').c_str(), std::string(21, '-').c_str());
    int met = 0, rows = 0;
    for (const Text &entry : Texts()) {
        if (!only.empty() && std::string(entry.name).find(only) == std::string::npos) continue;
        std::string text = entry.make(prose);
        long tokens = Tokens(text);
        Pair offered = BestInTurn(text, prose, HostKind::kOfferedBuffers, seconds);
        Pair plain = BestInTurn(text, prose, HostKind::kPlainMalloc, seconds);
        // With 0.02 s for 400,000 tokens the text takes 50 ns each; prose at 0.01 s for 250,000
        // takes 40 ns, and the ratio is 1.25.
        auto perToken = [&](const Pair &pair) {
            return (pair.text.seconds / tokens) / (pair.prose.seconds / proseTokens);
        };
        double mbs = text.size() / 1e6 / offered.text.seconds;
        double proseMBs = prose.size() / 1e6 / offered.prose.seconds;
        // Only the buffer-offering host decides the target; the plain host's ratio is printed for
        // comparison. If prose runs at 100 MB/s, a perByte text needs 80.
        bool held = entry.perByte ? mbs >= 0.8 * proseMBs : perToken(offered) <= 1.5;
        met += held;
        ++rows;
        std::printf("| %-48s | %5.2f | %7ld | %6.1f | %7.1f | %7.2f | %7.1f | %7.2f | %7.2f | %-19s |\n", entry.name,
                    text.size() / 1e6, tokens, static_cast<double>(text.size()) / tokens,
                    offered.text.seconds * 1e9 / tokens, perToken(offered), mbs, mbs / proseMBs, perToken(plain),
                    (std::string(entry.perByte ? ">= 0.8 MB/s: " : "<= 1.5/tok: ") + (held ? "holds" : "MISSED")).c_str());
        // Shows each row as soon as it is measured, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    // A filter that matches no name leaves rows at 0, and the summary is left out.
    if (rows)
        std::printf("\nDense text through the buffer-offering host: %d of %d targets met (a tag every 5 words and "
                    "SSML-style at least 0.8 x prose's MB/s, the others at most 1.5 x prose's time per token)\n",
                    met, rows);
}

// The walk over a message's text and events that builds its plan: in-band sequences become
// SSML or regions read from the source, events become marks, silences and setting changes.
#include "speech/message_plan.h"

#include "tools/host-kit/characters.h"

namespace speech {

namespace {

constexpr char kDc1 = 0x11, kSi = 0x0F;

class PlanBuilder {
public:
    PlanBuilder(const std::vector<MessageEvent> &events, const std::string &source, VoiceSettings &settings)
        : events_(events), source_(source), settings_(settings) {}

    MessagePlan Build(const std::string &text);

private:
    void ApplyHeader(uint32_t value, bool hasWords, const std::string &text);
    void ApplyEvent(size_t index);
    void ApplyProsody(uint32_t value);
    void ReadControl(const std::string &text, size_t p, size_t &skip);

    void StartPiece();
    void Flush();
    void Markup(const char *text);
    void Character(uint32_t codePoint, int owner);
    void Text(uint32_t codePoint);
    void SayAs(bool open);
    void Prosody();
    void OpenProsody();
    void SourceWords(bool spelled);
    void CloseRegions();

    const std::vector<MessageEvent> &events_;
    const std::string &source_;
    VoiceSettings &settings_;
    MessagePlan plan_;
    Piece piece_;
    bool pieceOpen_ = false, pieceHasContent_ = false;
    int32_t base_ = 0;  // the output position of the message's first character
    int word_ = -1;     // the word that owns the text read now
    bool silentText_ = false;
    // In-band states: DC1 "/" (the engine spells the text), DC1 "/~" (a stretch in the
    // engine's notation), SI "S" (SPELL=ON: the text holds character names in that notation).
    bool spellChars_ = false, notation_ = false, spellRegion_ = false;
    bool sayAsOpen_ = false, prosodyOpen_ = false, prosodyDue_ = false;
    std::vector<int> regionWords_;
    std::vector<size_t> regionMarks_;
    std::string regionBytes_;
    std::vector<Piece> trailing_;  // a beep or tone, after the text
};

void PlanBuilder::StartPiece() {
    if (pieceOpen_) return;
    piece_ = Piece();
    piece_.settings = settings_;
    pieceOpen_ = true;
    pieceHasContent_ = false;
    Markup("<speak>");
}

void PlanBuilder::Flush() {
    if (!pieceOpen_) return;
    SayAs(false);
    if (prosodyOpen_) Markup("</prosody>");
    prosodyOpen_ = prosodyDue_ = false;
    if (pieceHasContent_ || !piece_.marks.empty()) {
        Markup("</speak>");
        plan_.pieces.push_back(std::move(piece_));
    }
    pieceOpen_ = false;
    piece_ = Piece();
}

void PlanBuilder::Markup(const char *text) {
    StartPiece();
    for (const char *c = text; *c; ++c) {
        piece_.ssml += *c;
        piece_.owners.push_back(-1);
    }
}

void PlanBuilder::Character(uint32_t c, int owner) {
    StartPiece();
    if (c < 0x20 || c == 0x7F) c = ' ';
    const char *entity = c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : nullptr;
    if (entity) {
        for (const char *e = entity; *e; ++e) {
            piece_.ssml += *e;
            piece_.owners.push_back(owner);
        }
    } else {
        host_kit::AppendUtf8(piece_.ssml, c);
        piece_.owners.push_back(owner);
    }
    if (c != ' ') pieceHasContent_ = true;
}

// espeak-ng spells what stands between <say-as interpret-as="characters"> and its end.
void PlanBuilder::SayAs(bool open) {
    if (open == sayAsOpen_) return;
    StartPiece();
    Markup(open ? "<say-as interpret-as=\"characters\">" : "</say-as>");
    sayAsOpen_ = open;
}

// A character of the message text, spelled inside a DC1 "/" stretch.
void PlanBuilder::Text(uint32_t c) {
    OpenProsody();
    SayAs(spellChars_);
    Character(c, word_);
}

// The words of a region from the source text: spelled by espeak-ng's character names, or read.
void PlanBuilder::SourceWords(bool spelled) {
    SayAs(false);
    OpenProsody();
    for (size_t mark : regionMarks_) {
        Markup(("<mark name=\"" + std::to_string(mark) + "\"/>").c_str());
        piece_.marks.push_back(mark);
    }
    if (spelled) Markup(" <say-as interpret-as=\"characters\">");
    for (size_t i = 0; i < regionWords_.size(); ++i) {
        const MessageEvent &word = events_[plan_.words[regionWords_[i]]];
        if (i > 0) Character(' ', regionWords_[i - 1]);
        for (int32_t s = word.srcStart; s >= 0 && s < word.srcStart + word.srcLen && s < (int32_t)source_.size(); ++s)
            Character(host_kit::Windows1252Character(static_cast<unsigned char>(source_[s]), 0xFFFD), regionWords_[i]);
    }
    if (regionWords_.empty() && !spelled) {
        // A /~ stretch written in the text itself: its bytes are the source.
        for (unsigned char c : regionBytes_) Text(host_kit::Cp437Character(c));
    }
    if (spelled) Markup("</say-as> ");
    regionWords_.clear();
    regionMarks_.clear();
    regionBytes_.clear();
}

void PlanBuilder::CloseRegions() {
    if (spellRegion_) SourceWords(true);
    if (notation_) SourceWords(false);
    spellRegion_ = notation_ = false;
}

void PlanBuilder::ApplyHeader(uint32_t value, bool hasWords, const std::string &text) {
    uint32_t type = value & 0xFF, detail = (value >> 8) & 0xFF;
    int gender = static_cast<int>((value >> 16) & 0xFF), speaker = static_cast<int>(value >> 24);
    if (type == TPP_MESSAGE_RESET) settings_ = VoiceSettings();
    if (gender != 0 || speaker != 0) {
        settings_.gender = gender;
        settings_.speaker = speaker;
    }
    // A mode switch or an articulation without words carries its name as its text.
    if ((type == TPP_MESSAGE_MODE || type == TPP_MESSAGE_ARTICULATION) && !hasWords) silentText_ = true;
    if (type == TPP_MESSAGE_BEEP || type == TPP_MESSAGE_TONE) {
        Piece tone;
        tone.type = Piece::Type::Tone;
        tone.settings = settings_;
        int step = detail >= 'a' ? static_cast<int>(detail - 'a' + 10) : static_cast<int>(detail - '0');
        if (step < 0 || step > 15) step = 0;
        tone.frequency = type == TPP_MESSAGE_BEEP ? 880 : 400 + 60 * step;
        tone.ms = type == TPP_MESSAGE_BEEP ? 150 : 250;
        trailing_.push_back(tone);
    }
    (void)text;
}

// Rate and volume change inside a piece, as SSML prosody relative to the piece's own settings,
// so that the sentence keeps its intonation; a pitch or character change starts a new piece.
void PlanBuilder::ApplyProsody(uint32_t value) {
    uint32_t setting = value & 0xFFFF, level = value >> 16;
    int digit = level >= '0' && level <= '9' ? static_cast<int>(level - '0') : -1;
    VoiceSettings before = settings_;
    switch (setting) {
        case 1: if (level >= 1 && level <= 9) settings_.volume = static_cast<int>(level); break;
        case 2: if (digit > 0) settings_.pitch = digit; break;
        case 4: if (digit > 0) settings_.rate = digit; break;
        case 0x10: if (level <= kLoud) settings_.character = static_cast<int>(level); break;
        default: break;  // the S setting has no counterpart in espeak-ng
    }
    if (settings_ == before || !pieceOpen_) return;
    if (settings_.pitch != piece_.settings.pitch || settings_.character != piece_.settings.character) {
        Flush();
        return;
    }
    SayAs(false);
    Prosody();
}

// Closes the prosody element in force; the next text opens one for the settings then in force.
void PlanBuilder::Prosody() {
    if (prosodyOpen_) Markup("</prosody>");
    prosodyOpen_ = false;
    prosodyDue_ = true;
}

// Opens the prosody element due, where the settings differ from the piece's.
void PlanBuilder::OpenProsody() {
    if (!prosodyDue_ || !pieceOpen_) return;
    prosodyDue_ = false;
    EspeakParameters base = MapSettings(piece_.settings, ""), now = MapSettings(settings_, "");
    if (base.wordsPerMinute == now.wordsPerMinute && base.volume == now.volume) return;
    std::string element = "<prosody rate=\"" + std::to_string(100 * now.wordsPerMinute / base.wordsPerMinute) +
                          "%\" volume=\"" + std::to_string(100 * now.volume / base.volume) + "%\">";
    Markup(element.c_str());
    prosodyOpen_ = true;
}

void PlanBuilder::ApplyEvent(size_t index) {
    const MessageEvent &event = events_[index];
    switch (event.kind) {
        case TPP_EVENT_WORD:
            word_ = static_cast<int>(plan_.words.size());
            plan_.words.push_back(index);
            if (spellRegion_ || notation_) regionWords_.push_back(word_);
            break;
        case TPP_EVENT_BOOKMARK:
            if (spellRegion_ || notation_) {
                regionMarks_.push_back(index);
            } else {
                StartPiece();
                Markup(("<mark name=\"" + std::to_string(index) + "\"/>").c_str());
                piece_.marks.push_back(index);
            }
            break;
        case TPP_EVENT_PAUSE: {
            Flush();
            Piece silence;
            silence.type = Piece::Type::Silence;
            silence.settings = settings_;
            silence.event = index;
            silence.ms = event.value;
            plan_.pieces.push_back(silence);
            break;
        }
        case TPP_EVENT_PROSODY: ApplyProsody(event.value); break;
        default: break;  // waits have no counterpart in espeak-ng
    }
}

// An in-band sequence at p: sets skip to the bytes it takes.
void PlanBuilder::ReadControl(const std::string &text, size_t p, size_t &skip) {
    char a = p + 1 < text.size() ? text[p + 1] : '\0';
    char b = p + 2 < text.size() ? text[p + 2] : '\0';
    if (text[p] == kSi) {
        skip = 2;
        if (a == 'S') {
            if (spellRegion_) SourceWords(true);
            spellRegion_ = !spellRegion_;
        }
        return;  // SI "A", address pronunciation: espeak-ng reads addresses as they are
    }
    if (a == '/' && b == '~') {
        skip = 3;
        if (notation_) SourceWords(false);
        notation_ = !notation_;
        // A word that a dictionary answer replaced starts where the stretch opens.
        if (notation_ && word_ >= 0 && events_[plan_.words[word_]].outStart - base_ == static_cast<int32_t>(p))
            regionWords_.push_back(word_);
    } else if (a == '/' && b == '+') {
        skip = 3;  // a /+ stretch: its text is read as it stands
    } else if (a == '/') {
        skip = 2;
        spellChars_ = !spellChars_;
    } else if (a == '@' || (a == 'P' && b >= '0' && b <= '9')) {
        skip = 3;  // part of speech, P: no counterpart
    } else {
        skip = a == '"' ? 2 : 1;  // quote, or a DC1 with no known code
    }
}

MessagePlan PlanBuilder::Build(const std::string &text) {
    bool hasWords = false;
    for (const MessageEvent &event : events_) hasWords |= event.kind == TPP_EVENT_WORD;
    base_ = events_.empty() ? 0 : events_[0].outStart;
    size_t next = 0;
    if (!events_.empty() && events_[0].kind == TPP_EVENT_HEADER) {
        ApplyHeader(events_[0].value, hasWords, text);
        next = 1;
    }
    size_t skip = 0;
    for (size_t p = 0; p < text.size(); ++p) {
        while (next < events_.size() && events_[next].outStart - base_ <= static_cast<int32_t>(p)) ApplyEvent(next++);
        if (skip > 0) {
            --skip;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(text[p]);
        if (c == kDc1 || c == kSi) {
            ReadControl(text, p, skip);
            --skip;
        } else if (silentText_) {
            continue;
        } else if (spellRegion_ || notation_) {
            regionBytes_ += static_cast<char>(c);
        } else {
            Text(host_kit::Cp437Character(c));
        }
    }
    while (next < events_.size()) ApplyEvent(next++);
    CloseRegions();
    Flush();
    for (Piece &tone : trailing_) plan_.pieces.push_back(tone);
    return std::move(plan_);
}

}  // namespace

MessagePlan PlanMessage(const std::string &text, const std::vector<MessageEvent> &events,
                        const std::string &source, VoiceSettings &settings) {
    PlanBuilder builder(events, source, settings);
    return builder.Build(text);
}

}  // namespace speech

// The SSML reader: expat's events mapped onto the module's text and control tags.
#include "input/ssml_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "input/characters.h"
#include "input/plain_reader.h"
#include "input/ssml_values.h"

namespace tppin {

namespace {

// The element's name without a namespace prefix.
std::string_view LocalName(const XML_Char *name) {
    const char *start = name;
    const char *p = name;
    for (; *p; ++p)
        if (*p == ':') start = p + 1;
    return std::string_view(start, static_cast<size_t>(p - start));
}

// Whether the qualified name's local part is name, in one pass and without measuring it first.
bool HasLocalName(const XML_Char *qualified, std::string_view name) {
    const char *start = qualified;
    const char *p = qualified;
    for (; *p; ++p)
        if (*p == ':') start = p + 1;
    return static_cast<size_t>(p - start) == name.size() && std::memcmp(start, name.data(), name.size()) == 0;
}

const char *Attribute(const XML_Char **attributes, std::string_view name) {
    for (size_t i = 0; attributes[i]; i += 2)
        if (HasLocalName(attributes[i], name)) return attributes[i + 1];
    return nullptr;
}

std::string Tag(const char *name, long value) { return std::string("\x1b\\") + name + "=" + std::to_string(value) + "\\"; }

// The tags of the three scales (rate, pitch, volume), made once: index [short][scale][step 1..9].
// The short forms (ESC R5) cost the module less, but a digit after one would join its number, so
// the long forms stand before digits.
struct StepTags {
    std::string tag[2][3][10];
    StepTags() {
        static const char *const kNames[3] = {"RATE", "PIT", "VOL"};
        static const char kLetters[3] = {'R', 'I', 'V'};
        for (int scale = 0; scale < 3; ++scale)
            for (int step = 1; step <= 9; ++step) {
                tag[0][scale][step] = Tag(kNames[scale], step);
                tag[1][scale][step] = std::string("\x1b") + kLetters[scale] + static_cast<char>('0' + step);
            }
    }
};
const StepTags kStepTags;

// The length of the front of p[0..n) that is printable ASCII with no two spaces in a row: text
// written as it is. Sixteen bytes at a time where SSE2 is there.
size_t PlainPrefix(const char *p, size_t n) {
    size_t i = 0;
    bool space = false;  // the byte before i is a space
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F), blank = _mm_set1_epi8(' ');
    for (; i + 16 <= n; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // Bytes above 0x7F are negative as signed bytes, so below 0x20 too.
        unsigned bad = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, low), _mm_cmpeq_epi8(v, del))));
        unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
        unsigned doubled = spaces & ((spaces << 1) | (space ? 1u : 0u));
        unsigned stop = bad | doubled;
        if (stop) return i + static_cast<size_t>(__builtin_ctz(stop));
        space = spaces & 0x8000;
    }
    if (i < n && i >= 16) {
        // The last bytes in one more step: the 16 that end the text, those before i dropped
        // (the byte before i is among them, for a space after a space).
        const size_t back = n - 16;
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + back));
        unsigned bad = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, low), _mm_cmpeq_epi8(v, del))));
        unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
        unsigned stop = (bad | (spaces & (spaces << 1))) >> (i - back);
        return stop ? i + static_cast<size_t>(__builtin_ctz(stop)) : n;
    }
#endif
    for (; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (b < 0x20 || b >= 0x7F || (b == ' ' && space)) break;
        space = b == ' ';
    }
    return i;
}

bool IsBlank(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Elements whose content is not read, and elements read with only a warning.
bool Skipped(std::string_view name) {
    return name == "lexicon" || name == "meta" || name == "metadata" || name == "desc";
}

}  // namespace

SsmlReader::SsmlReader(const ReaderSettings &settings, Output &output, Notes &notes, Annotations &annotations)
    : settings_(settings), output_(output), notes_(notes), annotations_(annotations) {
    const char *forced = nullptr;
    switch (settings.encoding) {
    case TPPIN_ENCODING_UTF8: forced = "UTF-8"; break;
    case TPPIN_ENCODING_UTF16: forced = "UTF-16"; break;
    case TPPIN_ENCODING_UTF16LE: forced = "UTF-16LE"; break;
    case TPPIN_ENCODING_UTF16BE: forced = "UTF-16BE"; break;
    case TPPIN_ENCODING_WINDOWS_1252: forced = "windows-1252"; break;
    default: break;
    }
    parser_ = XML_ParserCreate(forced);
    if (!parser_) {
        notes_.Fail(TPPIN_E_MEMORY, Place{}, "the XML parser could not be made");
        return;
    }
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnText);
    XML_SetProcessingInstructionHandler(parser_, OnInstruction);
    XML_SetXmlDeclHandler(parser_, OnDeclaration);
    XML_SetEntityDeclHandler(parser_, OnEntityDeclaration);
    XML_SetUnknownEncodingHandler(parser_, OnUnknownEncoding, this);
    // No external entity or DTD is ever read: there is no external entity handler, and
    // parameter entities are not parsed.
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    // Internal entities expand to at most 16 times the document, once they reach 64 KiB.
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, 16.0f);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, 64 * 1024);
    if (settings.encoding == TPPIN_ENCODING_UTF16BE) encoding_ = TPPIN_ENCODING_UTF16BE;
    else if (settings.encoding == TPPIN_ENCODING_UTF16 || settings.encoding == TPPIN_ENCODING_UTF16LE) encoding_ = TPPIN_ENCODING_UTF16LE;
    else if (settings.encoding == TPPIN_ENCODING_WINDOWS_1252) encoding_ = TPPIN_ENCODING_WINDOWS_1252;
}

SsmlReader::~SsmlReader() {
    if (parser_) XML_ParserFree(parser_);
}

uint8_t *SsmlReader::Room(size_t length) {
    room_ = nullptr;
    if (!parser_ || notes_.Failed() || done_ || stopped_ || length > 65536) return nullptr;
    room_ = static_cast<uint8_t *>(XML_GetBuffer(parser_, static_cast<int>(length)));
    roomLength_ = room_ ? length : 0;
    return room_;
}

bool SsmlReader::Feed(const uint8_t *bytes, size_t length, bool final) {
    const bool inRoom = room_ && bytes == room_ && length <= roomLength_;
    room_ = nullptr;
    if (!parser_ || notes_.Failed()) return false;
    if (fed_ == 0 && length >= 2 && settings_.encoding == TPPIN_ENCODING_AUTO) {
        if (bytes[0] == 0xFF && bytes[1] == 0xFE) encoding_ = TPPIN_ENCODING_UTF16LE;
        if (bytes[0] == 0xFE && bytes[1] == 0xFF) encoding_ = TPPIN_ENCODING_UTF16BE;
    }
    // Pieces of at most 64 KiB, so that what one call writes stays bounded.
    do {
        size_t piece = length < 65536 ? length : 65536;
        bool last = final && piece == length;
        uint64_t pieceStart = fed_;
        fed_ += piece;
        if (done_) {
            CheckEpilog(bytes, piece, pieceStart);
        } else {
            // Bytes already in the parser's buffer are parsed there (length is then one piece).
            enum XML_Status status =
                inRoom ? XML_ParseBuffer(parser_, static_cast<int>(piece), last)
                       : XML_Parse(parser_, reinterpret_cast<const char *>(bytes), static_cast<int>(piece), last);
            KeepHeldText();
            if (status == XML_STATUS_ERROR) {
                held_.clear();  // the text before the error in the same run is not delivered
                heldBytes_.clear();
                heldLength_ = 0;
                if (!notes_.Failed()) {
                    enum XML_Error code = XML_GetErrorCode(parser_);
                    Place place;
                    place.offset = static_cast<uint64_t>(XML_GetCurrentByteIndex(parser_));
                    place.line = XML_GetCurrentLineNumber(parser_);
                    place.column = XML_GetCurrentColumnNumber(parser_) + 1;
                    int32_t code32 = code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH ? TPPIN_E_REFUSED
                                     : code == XML_ERROR_NO_MEMORY               ? TPPIN_E_MEMORY
                                                                                 : TPPIN_E_MARKUP;
                    notes_.Fail(code32, place, XML_ErrorString(code));
                }
                return false;
            }
            if (status == XML_STATUS_SUSPENDED) {
                // The root element has ended (End suspended the parser): the document is whole.
                done_ = true;
                uint64_t used = rootEnd_.offset > pieceStart ? rootEnd_.offset - pieceStart : 0;
                if (used > piece) used = piece;
                CheckEpilog(bytes + used, piece - used, pieceStart + used);
            } else {
                int offset = 0, held = 0;
                if (XML_GetInputContext(parser_, &offset, &held) && held - offset > kTokenLimit) {
                    Stop(TPPIN_E_REFUSED, Place{static_cast<uint64_t>(XML_GetCurrentByteIndex(parser_)),
                                                XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_) + 1},
                         "a tag, comment or declaration longer than 1 MiB");
                    return false;
                }
            }
        }
        bytes += piece;
        length -= piece;
    } while (length > 0);
    if (final) {
        FlushText();
        Place end = done_ ? rootEnd_
                          : Place{fed_, XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_) + 1};
        end.offset = fed_;
        output_.Map().SetEnd(end);
    }
    return true;
}

void SsmlReader::CheckEpilog(const uint8_t *bytes, size_t length, uint64_t offset) {
    if (epilogWarned_) return;
    for (size_t i = 0; i < length; ++i) {
        uint8_t b = bytes[i];
        if (b == ' ' || b == '\t' || b == '\r' || b == '\n' || (b == 0 && Width('a') == 2)) continue;
        epilogWarned_ = true;
        Place place = rootEnd_;
        place.offset = offset + i;
        Warn(place, "what follows the end of the document is not read");
        return;
    }
}

void SsmlReader::Stop(int32_t code, const Place &place, std::string message) {
    notes_.Fail(code, place, std::move(message));
    if (!stopped_) {
        stopped_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }
}

Place SsmlReader::EventPlace(uint64_t &length) const {
    Place place;
    XML_Index index = XML_GetCurrentByteIndex(parser_);
    place.offset = index < 0 ? 0 : static_cast<uint64_t>(index);
    place.line = XML_GetCurrentLineNumber(parser_);
    place.column = XML_GetCurrentColumnNumber(parser_) + 1;
    length = static_cast<uint64_t>(XML_GetCurrentByteCount(parser_));
    return place;
}

uint32_t SsmlReader::Width(uint32_t c) const {
    switch (encoding_) {
    case TPPIN_ENCODING_UTF16LE:
    case TPPIN_ENCODING_UTF16BE: return c > 0xFFFF ? 4 : 2;
    case TPPIN_ENCODING_WINDOWS_1252: return 1;
    default: return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
}

void SsmlReader::Separate(const Place &place, uint64_t length) {
    if (blank_) return;
    output_.Lump(" ", place, length);
    blank_ = true;
}

void SsmlReader::EndChunk(const Place &place, uint64_t length) {
    if (!textSinceEnd_) return;
    Separate(place, length);
    Markup("\x1b" "E", place, length);
    textSinceEnd_ = false;
}

void SsmlReader::SetSteps(int rate, int pitch, int volume, const Place &place, uint64_t length) {
    if (rate == rate_ && pitch == pitch_ && volume == volume_) return;
    rate_ = rate;
    pitch_ = pitch;
    volume_ = volume;
    stepsPlace_ = place;
    stepsLength_ = length;
}

void SsmlReader::WriteStepTags(uint32_t next) {
    uint64_t before = output_.Total();
    // Any other character may be written as a digit or as nothing at all.
    const int form = next < 0x80 && !(next >= '0' && next <= '9') ? 1 : 0;
    const int steps[3] = {rate_, pitch_, volume_};
    int *const written[3] = {&writtenRate_, &writtenPitch_, &writtenVolume_};
    for (int scale = 0; scale < 3; ++scale) {
        if (steps[scale] == *written[scale]) continue;
        Markup(kStepTags.tag[form][scale][steps[scale]], stepsPlace_, stepsLength_);
        *written[scale] = steps[scale];
    }
    // A phoneme's text begins after the tags written before it.
    if (openPhoneme_ >= 0 && annotations_.phonemes[static_cast<size_t>(openPhoneme_)].start == before)
        annotations_.phonemes[static_cast<size_t>(openPhoneme_)].start = output_.Total();
}

void SsmlReader::SetSpelling(bool on, const Place &place, uint64_t length) {
    if (on == spelling_) return;
    // The space that parts the spelled region from its words stands outside it, where it is
    // read as a space and not spelled.
    if (on) Separate(place, length);
    Markup(on ? "\x1b\\SPELL=ON\\" : "\x1b\\SPELL=OFF\\", place, length);
    if (!on) {
        output_.Lump(" ", place, length);
        blank_ = true;
    }
    spelling_ = on;
}

void XMLCALL SsmlReader::OnStart(void *self, const XML_Char *name, const XML_Char **attributes) {
    static_cast<SsmlReader *>(self)->Start(LocalName(name), attributes);
}

void XMLCALL SsmlReader::OnEnd(void *self, const XML_Char *) { static_cast<SsmlReader *>(self)->End(); }

void XMLCALL SsmlReader::OnText(void *self, const XML_Char *text, int length) {
    SsmlReader &reader = *static_cast<SsmlReader *>(self);
    if (reader.stopped_ || reader.skipDepth_ > 0 || reader.frames_.empty()) return;
    const size_t n = static_cast<size_t>(length);
    if (!reader.held_.empty() && reader.encoding_ == TPPIN_ENCODING_UTF8) {
        // The text that goes on in the parser's buffer right after the last, without asking
        // the parser, or the LF line end that stands there (the byte is in the buffer, as this
        // event comes after that text in the same call), asking only whether the event is there
        // (a line end in an entity's text is not).
        HeldText &last = reader.held_.back();
        const char *next = last.live ? last.live + last.length : nullptr;
        if (next && (text == next || (n == 1 && text[0] == '\n' && *next == '\n' &&
                                      static_cast<uint64_t>(XML_GetCurrentByteIndex(reader.parser_)) ==
                                          last.place.offset + last.count))) {
            last.length += n;
            last.count += n;
            reader.heldLength_ += n;
            if (reader.heldLength_ > kHeldLimit) reader.FlushText();
            return;
        }
    }
    reader.HoldText(text, length);
}

void SsmlReader::HoldText(const XML_Char *text, int length) {
    const size_t n = static_cast<size_t>(length);
    HeldText *last = held_.empty() ? nullptr : &held_.back();
    const XML_Index index = XML_GetCurrentByteIndex(parser_);
    const uint64_t count = static_cast<uint64_t>(XML_GetCurrentByteCount(parser_));
    // UTF-8 text that is the input's own bytes joins the text just before it when the two meet
    // (expat parts text at every line end and at the ends of its buffers): Text moves to the
    // next line at each line end of such a text.
    const bool verbatim = encoding_ == TPPIN_ENCODING_UTF8 && count == n;
    heldLength_ += n;
    if (verbatim && last && last->verbatim && index >= 0 && last->place.offset + last->count == static_cast<uint64_t>(index)) {
        // The input's bytes that follow the last text are in the parser's buffer right after it:
        // the text is read there when they are its bytes (a lone CR is reported as LF).
        const char *next = last->live ? last->live + last->length : nullptr;
        if (next && next != text && (n == 1 ? *next != *text : std::memcmp(next, text, n) != 0)) {
            KeepHeldText();
            next = nullptr;
        }
        if (!next) heldBytes_.append(text, n);
        last->length += n;
        last->count += count;
    } else {
        Place place;  // as EventPlace gives it, the offset and length already known
        place.offset = index < 0 ? 0 : static_cast<uint64_t>(index);
        place.line = XML_GetCurrentLineNumber(parser_);
        place.column = XML_GetCurrentColumnNumber(parser_) + 1;
        // The event's own bytes in the parser's buffer, when they are the text's.
        const char *live = nullptr;
        int offset = 0, size = 0;
        const char *context = verbatim ? XML_GetInputContext(parser_, &offset, &size) : nullptr;
        if (context && offset >= 0 && static_cast<size_t>(size - offset) >= n &&
            (context + offset == text || std::memcmp(context + offset, text, n) == 0))
            live = context + offset;
        if (!live) {
            KeepHeldText();  // the copied texts stay in order in heldBytes_, ahead of those read in place
            heldBytes_.append(text, n);
        }
        held_.push_back(HeldText{live, live ? 0 : heldBytes_.size() - n, n, place, count, verbatim});
    }
    if (heldLength_ > kHeldLimit) FlushText();
}

void SsmlReader::KeepHeldText() {
    for (HeldText &h : held_) {
        if (!h.live) continue;
        h.start = heldBytes_.size();
        heldBytes_.append(h.live, h.length);
        h.live = nullptr;
    }
}

void SsmlReader::WriteHeldText() {
    for (const HeldText &h : held_)
        Text(h.live ? h.live : heldBytes_.data() + h.start, static_cast<int>(h.length), h.place, h.count);
    held_.clear();
    heldBytes_.clear();
    heldLength_ = 0;
}

void SsmlReader::Start(std::string_view name, const XML_Char **attributes) {
    if (stopped_) return;  // expat may still report what it had begun
    FlushText();
    Frame frame;
    frame.place = EventPlace(frame.tagLength);
    frame.rate = rate_;
    frame.pitch = pitch_;
    frame.volume = volume_;
    frame.speaker = speaker_;
    frame.spelling = spelling_;
    const Place &place = frame.place;
    const uint64_t length = frame.tagLength;
    if (frames_.size() >= settings_.maxNesting) {
        Stop(TPPIN_E_REFUSED, place, "elements nested deeper than " + std::to_string(settings_.maxNesting));
        return;
    }
    if (!sawRoot_) {
        sawRoot_ = true;
        if (name != "speak") Warn(place, "the root element is <" + std::string(name) + ">, not <speak>");
    }
    if (skipDepth_ > 0) {
        ++skipDepth_;
        frame.kind = Kind::kSkip;
        frames_.push_back(frame);
        return;
    }

    auto warnValue = [&](const char *attribute, const char *value) {
        Warn(place, "<" + std::string(name) + "> " + attribute + "=\"" + value + "\" is not understood");
    };
    if (name == "speak" || name == "token" || name == "w") {
        // Read as they are.
    } else if (name == "p" || name == "s") {
        frame.kind = Kind::kSentence;
        EndChunk(place, length);
    } else if (name == "break") {
        uint32_t milliseconds = 500;
        const char *time = Attribute(attributes, "time");
        const char *strength = Attribute(attributes, "strength");
        if (time && !BreakTime(time, milliseconds)) warnValue("time", time);
        else if (!time && strength && !BreakStrength(strength, milliseconds)) warnValue("strength", strength);
        if (milliseconds > 0) {
            Separate(place, length);
            Markup(Tag("PAU", milliseconds), place, length);
        }
    } else if (name == "prosody" || name == "emphasis") {
        int rate = rate_, pitch = pitch_, volume = volume_;
        if (name == "emphasis") {
            const char *level = Attribute(attributes, "level");
            int louder = 0, higher = 0;
            if (!EmphasisChange(level ? level : "", louder, higher)) warnValue("level", level);
            volume = std::max(1, std::min(9, volume + louder));
            pitch = std::max(1, std::min(9, pitch + higher));
        } else {
            // The attributes in one pass, the first of each local name kept.
            static constexpr std::string_view kNames[6] = {"rate", "pitch", "volume", "contour", "range", "duration"};
            const char *values[6] = {};
            for (size_t i = 0; attributes[i]; i += 2)
                for (size_t k = 0; k < 6; ++k)
                    if (!values[k] && HasLocalName(attributes[i], kNames[k])) {
                        values[k] = attributes[i + 1];
                        break;
                    }
            if (values[0] && !RateStep(values[0], rate_, rate)) warnValue("rate", values[0]);
            if (values[1] && !PitchStep(values[1], pitch_, pitch)) warnValue("pitch", values[1]);
            if (values[2] && !VolumeStep(values[2], volume_, volume)) warnValue("volume", values[2]);
            for (size_t k = 3; k < 6; ++k)
                if (values[k]) Warn(place, "<prosody> " + std::string(kNames[k]) + " is not applied");
        }
        SetSteps(rate, pitch, volume, place, length);
    } else if (name == "say-as") {
        const char *interpret = Attribute(attributes, "interpret-as");
        std::string kind = interpret ? interpret : "";
        if (kind == "characters" || kind == "spell-out") {
            frame.kind = Kind::kSpell;
            SetSpelling(true, place, length);
        } else {
            Warn(place, "<say-as interpret-as=\"" + kind + "\"> is read as text");
        }
    } else if (name == "mark") {
        const char *markName = Attribute(attributes, "name");
        annotations_.bookmarks.push_back(markName ? markName : "");
        Markup(Tag("MRK", static_cast<long>(annotations_.bookmarks.size())), place, length);
    } else if (name == "voice") {
        frame.kind = Kind::kVoice;
        const char *gender = Attribute(attributes, "gender");
        const char *variant = Attribute(attributes, "variant");
        long number = 1;
        if (variant) {
            number = std::strtol(variant, nullptr, 10);
            if (number < 1 || number > 9) {
                warnValue("variant", variant);
                number = 1;
            }
        }
        std::string g = gender ? gender : "";
        int speaker = g == "female" ? 0x200 + static_cast<int>(number) : g == "male" ? 0x100 + static_cast<int>(number) : 0;
        if (speaker == 0) {
            Warn(place, "<voice> without gender=\"female\" or \"male\" keeps the speaker");
        } else if (speaker != speaker_) {
            Markup(std::string("\x1b\\SPK=") + (speaker >= 0x200 ? "F" : "M") + std::to_string(number) + "\\", place,
                   length);
            speaker_ = speaker;
        }
    } else if (name == "sub") {
        const char *alias = Attribute(attributes, "alias");
        if (alias) {
            // The alias is read in place of the content, all of it standing for the start tag.
            for (size_t i = 0; alias[i];) {
                uint32_t c = 0;
                int n = DecodeUtf8(reinterpret_cast<const uint8_t *>(alias) + i, std::strlen(alias + i), c);
                if (n <= 0) break;
                i += static_cast<size_t>(n);
                if (IsBlank(c)) {
                    if (blank_) continue;
                    output_.Lump(" ", place, length);
                    blank_ = true;
                    continue;
                }
                WriteSteps(c);
                uint64_t before = output_.Total();
                output_.Character(c, place, 0);
                if (output_.Total() > before) {
                    output_.ExtendLast(place.offset + length);
                    blank_ = false;
                    textSinceEnd_ = true;
                }
            }
            frame.kind = Kind::kSkip;
            ++skipDepth_;
        } else {
            Warn(place, "<sub> without alias: its content is read");
        }
    } else if (name == "phoneme") {
        frame.kind = Kind::kPhoneme;
        const char *ph = Attribute(attributes, "ph");
        const char *alphabet = Attribute(attributes, "alphabet");
        annotations_.phonemes.push_back(Phoneme{ph ? ph : "", alphabet ? alphabet : "", output_.Total(), 0});
        frame.phoneme = annotations_.phonemes.size() - 1;
        frame.outerPhoneme = openPhoneme_;
        openPhoneme_ = static_cast<long>(frame.phoneme);
    } else if (name == "audio") {
        Warn(place, "<audio> is not played: its fallback content is read");
    } else if (name == "lang") {
        Warn(place, "<lang> is read in the module's language");
    } else if (Skipped(name)) {
        Warn(place, "<" + std::string(name) + "> is not read");
        frame.kind = Kind::kSkip;
        ++skipDepth_;
    } else {
        Warn(place, "unknown element <" + std::string(name) + ">: its content is read");
    }
    frames_.push_back(frame);
}

void SsmlReader::End() {
    if (stopped_) return;
    FlushText();
    if (frames_.empty()) return;
    const Frame frame = frames_.back();
    frames_.pop_back();
    uint64_t length = 0;
    Place place = EventPlace(length);
    if (length == 0) {  // the end of an empty element: its one tag
        place = frame.place;
        length = frame.tagLength;
    }
    if (frames_.empty()) {
        // The root's end: what follows is read no further (expat's reports on it would depend
        // on where its buffers ended), only looked at for anything but blank space.
        rootEnd_ = place;
        rootEnd_.offset = place.offset + length;
        rootEnd_.column = place.column + length;  // an end tag is ASCII
        XML_StopParser(parser_, XML_TRUE);
        stopped_ = true;  // and nothing it still reports is read
    }
    if (frame.kind == Kind::kSkip) {
        --skipDepth_;
        return;
    }
    SetSteps(frame.rate, frame.pitch, frame.volume, place, length);
    switch (frame.kind) {
    case Kind::kSentence:
        EndChunk(place, length);
        break;
    case Kind::kSpell:
        SetSpelling(frame.spelling, place, length);
        break;
    case Kind::kPhoneme: {
        Phoneme &phoneme = annotations_.phonemes[frame.phoneme];
        phoneme.length = output_.Total() - phoneme.start;
        openPhoneme_ = frame.outerPhoneme;
        break;
    }
    case Kind::kVoice:
        if (frame.speaker != speaker_ && frame.speaker != 0) {
            int number = frame.speaker & 0xFF;
            Markup(std::string("\x1b\\SPK=") + (frame.speaker >= 0x200 ? "F" : "M") + std::to_string(number) + "\\",
                   place, length);
        }
        speaker_ = frame.speaker != 0 ? frame.speaker : speaker_;
        break;
    default:
        break;
    }
}

void SsmlReader::Text(const XML_Char *text, int length, Place place, uint64_t count) {
    // Uniform when the input holds these characters one by one (no reference, no entity).
    bool uniform = count > 0;
    bool multiline = false;  // the input's own bytes, which may hold line ends (joined texts)
    if (length == 1 && text[0] == '\n') {
        // A line end, CR LF or LF: one character of count bytes.
    } else if (uniform && encoding_ == TPPIN_ENCODING_UTF8) {
        uniform = count == static_cast<uint64_t>(length);  // the same bytes as the input's
        multiline = uniform;
    } else if (uniform) {
        uint64_t widths = 0;
        for (int i = 0; i < length;) {
            uint32_t c = 0;
            int n = DecodeUtf8(reinterpret_cast<const uint8_t *>(text) + i, static_cast<size_t>(length - i), c);
            if (n <= 0) break;
            widths += (c == '\n') ? count : Width(c);
            i += n;
        }
        uniform = widths == count;
    }
    const uint32_t asciiWidth = Width('a');
    for (int i = 0; i < length;) {
        if (uniform) {
            // A run of printable ASCII with single spaces between its words, written at once.
            int j = i;
            if (!(blank_ && text[i] == ' ')) j = i + static_cast<int>(PlainPrefix(text + i, static_cast<size_t>(length - i)));
            bool blank = j > i ? text[j - 1] == ' ' : blank_;
            if (j > i) {
                uint32_t run = static_cast<uint32_t>(j - i);
                if (text[i] == ' ' && run > 1) {
                    // The tags of a prosody change go after a leading space, wherever the
                    // parser's pieces of text began.
                    output_.Run(text + i, 1, place, asciiWidth);
                    place.offset += asciiWidth;
                    place.column += 1;
                    ++i;
                    --run;
                }
                if (text[i] != ' ') WriteSteps(static_cast<unsigned char>(text[i]));
                if (multiline && !blank && j < length && text[j] == '\n') {
                    // The line end after the run is its space, in the same run of the map.
                    output_.RunToLineEnd(text + i, run, place);
                    place.offset += run + 1;
                    place.line += 1;
                    place.column = 1;
                    blank_ = true;
                    textSinceEnd_ = true;
                    i = j + 1;
                    continue;
                }
                output_.Run(text + i, run, place, asciiWidth);
                place.offset += uint64_t{run} * asciiWidth;
                place.column += run;
                blank_ = blank;
                if (run > 1 || text[i] != ' ') textSinceEnd_ = true;
                i = j;
                continue;
            }
        }
        if (multiline && text[i] == '\n') {
            // A line end of the input's own bytes: blank space of one byte that ends the line.
            if (blank_) {
                output_.ExtendLast(place.offset + 1);
            } else {
                output_.Run(" ", 1, place, 1);
                blank_ = true;
            }
            ++i;
            place.offset += 1;
            place.line += 1;
            place.column = 1;
            continue;
        }
        uint32_t c = 0;
        int n = DecodeUtf8(reinterpret_cast<const uint8_t *>(text) + i, static_cast<size_t>(length - i), c);
        if (n <= 0) break;
        i += n;
        uint32_t width = uniform ? (c == '\n' && !multiline ? static_cast<uint32_t>(count) : Width(c)) : 0;
        if (IsBlank(c)) {
            if (blank_) {
                output_.ExtendLast(uniform ? place.offset + width : place.offset + count);
            } else if (uniform) {
                output_.Run(" ", 1, place, width);
            } else {
                output_.Lump(" ", place, count);
            }
            blank_ = true;
        } else {
            WriteSteps(c);
            uint64_t before = output_.Total();
            if (c == 0x1B && !settings_.keepTags) {
                ++output_.Counts().escapes;
                c = ' ';
            }
            if (c == 0x1B) {
                output_.Run("\x1b", 1, place, uniform ? width : 0);
            } else if (uniform) {
                output_.Character(c, place, width);
            } else {
                output_.Character(c, place, 0);
                if (output_.Total() > before) output_.ExtendLast(place.offset + count);
            }
            if (output_.Total() > before) {
                blank_ = false;
                textSinceEnd_ = true;
            }
        }
        if (uniform) {
            place.offset += width;
            place.column += 1;
            if (c == '\n' && multiline) {
                place.line += 1;
                place.column = 1;
            }
        }
    }
}

void XMLCALL SsmlReader::OnInstruction(void *self, const XML_Char *target, const XML_Char *data) {
    SsmlReader &reader = *static_cast<SsmlReader *>(self);
    if (reader.stopped_) return;
    reader.FlushText();
    uint64_t length = 0;
    Place place = reader.EventPlace(length);
    if (reader.skipDepth_ > 0) return;
    // With the module's tags allowed, <?tpp NAME=VALUE?> is written as the long tag NAME=VALUE.
    if (reader.settings_.keepTags && std::strcmp(target, "tpp") == 0) {
        std::string body = data;
        bool printable = !body.empty();
        for (char c : body) printable = printable && c >= 0x20 && c < 0x7F && c != '\\';
        if (printable) {
            reader.Markup("\x1b\\" + body + "\\", place, length);
            return;
        }
        reader.Warn(place, "<?tpp?> with a backslash or a byte other than printable ASCII is ignored");
        return;
    }
    reader.Warn(place, std::string("processing instruction <?") + target + "?> is ignored");
}

void XMLCALL SsmlReader::OnDeclaration(void *self, const XML_Char *, const XML_Char *encoding, int) {
    SsmlReader &reader = *static_cast<SsmlReader *>(self);
    if (!encoding || reader.settings_.encoding != TPPIN_ENCODING_AUTO) return;
    std::string name;
    for (const char *p = encoding; *p; ++p) name += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
    if (name == "iso-8859-1" || name == "us-ascii" || name == "windows-1252" || name == "cp1252" || name == "latin1")
        reader.encoding_ = TPPIN_ENCODING_WINDOWS_1252;  // one byte a character, as far as positions go
}

void XMLCALL SsmlReader::OnEntityDeclaration(void *self, const XML_Char *name, int, const XML_Char *value, int,
                                             const XML_Char *, const XML_Char *systemId, const XML_Char *,
                                             const XML_Char *) {
    SsmlReader &reader = *static_cast<SsmlReader *>(self);
    if (value) return;  // internal: expanded within the parser's bounds
    (void)systemId;
    uint64_t length = 0;
    Place place = reader.EventPlace(length);
    reader.Warn(place, std::string("external entity ") + name + " is never loaded");
}

int XMLCALL SsmlReader::OnUnknownEncoding(void *, const XML_Char *name, XML_Encoding *info) {
    std::string lower;
    for (const char *p = name; *p; ++p) lower += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
    if (lower != "windows-1252" && lower != "cp1252") return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) info->map[b] = CharacterOfByte(static_cast<uint8_t>(b));
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

}  // namespace tppin

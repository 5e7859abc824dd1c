// Decodes the header word, the prosody word and every other event kind, and the in-band codes.
#include "tools/host-kit/decode.h"

#include <cstdio>

#include "quilla60.h"
#include "tools/host-kit/characters.h"

namespace host_kit {

namespace {

using Json = nlohmann::ordered_json;

// The digits argument is a minimum: Hex(0x30, 4) gives "0x0030", and a wider value is still
// written in full. Eight digits, the prefix and the terminator fit the buffer.
std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// The characters of the kind-16 word with low 16 bits 0x10, in their output numbering.
const char *const kCharacters[] = {"normal", "calm", "monotone", "whisper", "noprosody",
                                   "computer", "excited", "singing", "loud"};

// A digit character carried as 0x30 plus the value; -1 when the byte is not "0" to "9".
int DigitValue(uint32_t byte) { return byte >= '0' && byte <= '9' ? static_cast<int>(byte - '0') : -1; }

// The header word holds four bytes: the type lowest, then the detail, the gender and, at the top,
// the speaker number. With an ordinary type, 0x0302 in the upper half gives "header: ordinary
// message, speaker female 3".
void DescribeHeader(uint32_t value, const std::string &text, EventMeaning &meaning) {
    uint32_t type = value & 0xFF, detail = (value >> 8) & 0xFF;
    uint32_t gender = (value >> 16) & 0xFF, speaker = value >> 24;
    Json &fields = meaning.fields;
    std::string words;
    switch (type) {
        case TPP_MESSAGE_ORDINARY:
            fields["type"] = "ordinary";
            words = "ordinary message";
            break;
        case TPP_MESSAGE_MODE:
            fields["type"] = "mode";
            // The field keeps control bytes for a program to read, while the words show them as
            // names such as <LF>. An empty text still sets the field, to an empty string.
            fields["mode"] = UnicodeText(text);
            words = text.empty() ? "mode switch" : "mode " + VisibleText(text);
            break;
        case TPP_MESSAGE_BEEP: {
            fields["type"] = "beep";
            // The detail is a character, so 0x35 gives beep 5. Anything else leaves the "beep"
            // field out and shows the raw byte in the words.
            int digit = DigitValue(detail);
            if (digit >= 0) fields["beep"] = digit;
            words = digit >= 0 ? "beep " + std::to_string(digit) : "beep " + Hex(detail, 2);
            break;
        }
        case TPP_MESSAGE_TONE: {
            fields["type"] = "tone";
            // Lowercase only: "b" (0x62) gives the field 98 - 97 + 10 = 11 and the words "tone b",
            // while "B" is shown as 0x42.
            bool hex = (detail >= '0' && detail <= '9') || (detail >= 'a' && detail <= 'f');
            if (hex) fields["tone"] = static_cast<int>(detail <= '9' ? detail - '0' : detail - 'a' + 10);
            words = hex ? "tone " + std::string(1, static_cast<char>(detail)) : "tone " + Hex(detail, 2);
            break;
        }
        case TPP_MESSAGE_ARTICULATION:
            fields["type"] = "articulation";
            // The control-code pass writes "A" and the articulation letter as the message text.
            if (text.size() == 2 && text[0] == 'A') {
                fields["articulation"] = UnicodeText(text.substr(1));
                words = "articulation " + VisibleText(text.substr(1));
            } else {
                // With a message text of another form the letter is unknown, so no "articulation"
                // field is set.
                words = "articulation";
            }
            break;
        case TPP_MESSAGE_RESET:
            fields["type"] = "reset";
            words = "reset";
            break;
        default:
            fields["type"] = "unknown";
            words = "unknown message type " + Hex(type, 2);
    }
    // The speaker is left out only when both bytes are zero; a number without a gender, or a
    // gender without a number, is still reported.
    if (gender != 0 || speaker != 0) {
        const char *genderName = gender == 1 ? "male" : gender == 2 ? "female" : nullptr;
        Json voice;
        // Both branches are wrapped in Json because a string and a number have no common type for
        // the conditional. An unnamed gender, 0 included, goes out as its number.
        voice["gender"] = genderName ? Json(genderName) : Json(gender);
        voice["number"] = speaker;
        fields["speaker"] = voice;
        if (genderName)
            words += std::string(", speaker ") + genderName + " " + std::to_string(speaker);
        else if (gender == 0)
            words += ", speaker " + std::to_string(speaker);
        else
            words += ", speaker of gender " + std::to_string(gender) + " number " + std::to_string(speaker);
    }
    meaning.words = "header: " + words;
}

// The low half selects the setting and the high half carries its level: 0x00350004 is setting 4
// with level 0x35, the character "5", and so "rate 5".
void DescribeProsody(uint32_t value, EventMeaning &meaning) {
    uint32_t setting = value & 0xFFFF, level = value >> 16;
    Json &fields = meaning.fields;
    // Shared by the settings whose level is a digit character. Another level sets no "level" field
    // and appears in the words as four hex digits.
    auto digitSetting = [&](const char *name) {
        fields["setting"] = name;
        int digit = DigitValue(level);
        if (digit >= 0) {
            fields["level"] = digit;
            meaning.words = std::string(name) + " " + std::to_string(digit);
        } else {
            meaning.words = std::string(name) + " " + Hex(level, 4);
        }
    };
    switch (setting) {
        case 1:  // the volume carries its value itself, not as a digit character
            fields["setting"] = "volume";
            fields["level"] = level;
            meaning.words = "volume " + std::to_string(level);
            break;
        case 2: digitSetting("pitch"); break;
        case 4: digitSetting("rate"); break;
        case 8: digitSetting("S"); break;
        case 0x10:
            fields["setting"] = "character";
            // The level indexes kCharacters, so it is checked against the table's size first:
            // 0x00030010 gives "whisper", while level 9 or above is only given as a number in the
            // words.
            if (level < sizeof kCharacters / sizeof kCharacters[0]) {
                fields["character"] = kCharacters[level];
                meaning.words = std::string("character ") + kCharacters[level];
            } else {
                meaning.words = "character " + std::to_string(level);
            }
            break;
        default:
            fields["setting"] = "unknown";
            meaning.words = "prosody setting " + Hex(setting, 4) + " value " + std::to_string(level);
    }
}

}  // namespace

// Only header events use messageText. The fields start as a JSON null and become an object at the
// first key set, so word events and unknown kinds return them null, not as an empty object.
EventMeaning DescribeEvent(int32_t kind, uint32_t value, const std::string &messageText) {
    EventMeaning meaning;
    switch (kind) {
        case TPP_EVENT_HEADER:
            meaning.kindName = "header";
            DescribeHeader(value, messageText, meaning);
            break;
        case TPP_EVENT_WORD:
            meaning.kindName = "word";
            // 0x30 is taken as the plain case; another value is spelled out so that it is not
            // lost.
            meaning.words = value == 0x30 ? "word" : "word, value " + Hex(value, 4);
            break;
        case TPP_EVENT_BOOKMARK:
            meaning.kindName = "bookmark";
            meaning.fields["bookmark"] = value;
            meaning.words = "bookmark " + std::to_string(value);
            break;
        case TPP_EVENT_PROSODY:
            meaning.kindName = "prosody";
            DescribeProsody(value, meaning);
            break;
        case TPP_EVENT_PAUSE:
            meaning.kindName = "pause";
            meaning.fields["pause"] = value;
            meaning.words = "pause " + std::to_string(value);
            break;
        case TPP_EVENT_WAIT: {
            meaning.kindName = "wait";
            int digit = DigitValue(value);
            if (digit >= 0) meaning.fields["wait"] = digit;
            meaning.words = digit >= 0 ? "wait " + std::to_string(digit) : "wait " + Hex(value, 4);
            break;
        }
        default:
            meaning.kindName = "unknown";
            meaning.words = "unknown kind " + std::to_string(kind) + ", value " + Hex(value, 8);
    }
    return meaning;
}

// Scans left to right and returns the sequences in text order without overlap. A DC1 or SI byte
// that starts no known code is still reported, alone.
std::vector<InBandSequence> FindInBandSequences(const std::string &text) {
    std::vector<InBandSequence> found;
    for (size_t i = 0; i < text.size(); ++i) {
        char control = text[i];
        if (control != '\x11' && control != '\x0f') continue;
        // Past the end of the text the lookahead reads as NUL, which matches none of the codes
        // below, so a control byte at the very end counts as one without a known code.
        char a = i + 1 < text.size() ? text[i + 1] : '\0';
        char b = i + 2 < text.size() ? text[i + 2] : '\0';
        InBandSequence sequence;
        sequence.position = i;
        // The control byte and one argument byte; the branches that take a second argument raise
        // it to 3.
        size_t length = 2;
        if (control == '\x0f') {
            sequence.meaning = a == 'S' ? "spelling toggle" : a == 'A' ? "address pronunciation toggle" : "";
        } else if (a == '/') {
            // Without "+" or "~" the third byte is not part of the sequence and is scanned as
            // ordinary text.
            if (b == '+' || b == '~') length = 3;
            sequence.meaning = b == '+' ? "spell region /+" : b == '~' ? "spell region /~" : "spell mode";
        } else if (a == '"') {
            sequence.meaning = "quote";
        } else if (a == '@' && b != '\0') {
            length = 3;
            sequence.meaning = std::string("part of speech ") + b;
        } else if (a == 'P' && b >= '0' && b <= '9') {
            length = 3;
            sequence.meaning = std::string("P ") + b;
        }
        // An empty meaning says that no branch matched. The length falls back to 1 so that the
        // next byte is looked at afresh: in DC1 DC1 "/" the first DC1 is reported alone and the
        // second begins "spell mode".
        if (sequence.meaning.empty()) {
            length = 1;
            sequence.meaning = std::string(control == '\x11' ? "DC1" : "SI") + " without a known code";
        }
        sequence.bytes = text.substr(i, length);
        found.push_back(sequence);
        // The loop's own ++i steps over the last byte of the sequence.
        i += length - 1;
    }
    return found;
}

// The loop variable must be unsigned: as a negative char, a byte from 0x80 up would pass the test
// against 0x20 and index kNames out of range. A literal "<" is not escaped, so the result cannot
// be turned back into the bytes with certainty.
std::string VisibleText(const std::string &text) {
    static const char *const kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20)
            out += std::string("<") + kNames[c] + ">";
        else if (c == 0x7F)
            out += "<DEL>";
        else
            AppendUtf8(out, Cp437Character(c));
    }
    return out;
}

// Each byte is one character of the code page, but may take several bytes in UTF-8, so offsets
// into the message text do not hold for the result.
std::string UnicodeText(const std::string &text) {
    std::string out;
    for (unsigned char c : text) AppendUtf8(out, Cp437Character(c));
    return out;
}

}  // namespace host_kit

// Command words are compared exactly, case included; anything malformed is refused untouched.
#include "interface/commands.h"

#include <climits>
#include <cstring>

namespace {

// The index is the mode's number, which both set and get use, so the order matters.
const char *const kReadModeNames[] = {"spell", "word", "sentence", "terminator"};
constexpr int32_t kLongestNameSize = 11;  // "terminator" and its NUL

// A null word matches nothing, so a null argument is refused and does not reach strcmp.
bool Is(const char *word, const char *expected) { return word && std::strcmp(word, expected) == 0; }

// The decimal number at the start of text, as the C library's conversion reads it.
uint32_t LeadingNumber(const char *text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Stops before a long number can overflow 64 bits; one above INT32_MAX is let through for
        // the sake of INT32_MIN. "99999999999" breaks off at 9,999,999,999 and is then limited to
        // 2,147,483,647.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

}  // namespace

CommandResult RunCommand(ReadSettings &settings, int32_t argc, const char **argv, int32_t outLength, char *outBuffer) {
    if (argc < 1 || !argv || !argv[0]) return kCommandInvalid;
    if (Is(argv[0], "set")) {
        if (argc < 3 || !Is(argv[1], "readmode")) return kCommandInvalid;
        for (uint32_t mode = 0; mode < 4; ++mode)
            if (Is(argv[2], kReadModeNames[mode])) return SetReadMode(settings, mode) ? kCommandDone : kCommandInvalid;
        return kCommandInvalid;
    }
    if (Is(argv[0], "Ms")) {
        if (argc != 2 || !argv[1]) return kCommandInvalid;
        // Text without digits gives a mask of 0 and is not refused; "-1" sets all 32 bits.
        settings.eventMask = LeadingNumber(argv[1]);
        return kCommandDone;
    }
    if (Is(argv[0], "get")) {
        // The buffer must have room for the longest name whatever the mode is, because strcpy
        // below is not told the size; "unknown" is shorter and fits too.
        if (argc < 2 || !Is(argv[1], "readmode") || outLength < kLongestNameSize || !outBuffer) return kCommandInvalid;
        uint32_t mode = static_cast<uint32_t>(settings.readMode);
        std::strcpy(outBuffer, mode < 4 ? kReadModeNames[mode] : "unknown");
        return kCommandDone;
    }
    if (Is(argv[0], "reset")) return kCommandReset;
    return kCommandInvalid;
}

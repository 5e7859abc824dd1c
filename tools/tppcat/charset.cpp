// UTF-8 to Windows-1252 for --utf8, and code page 437 to UTF-8 for showing message text.
#include "tools/tppcat/charset.h"

#include <cstdint>
#include <cstdio>

#if !defined(_WIN32)
#include <iconv.h>

#include <cerrno>
#endif

#include "tools/tppcat/tool_error.h"

namespace {

// Decodes the UTF-8 sequence at text[at]: its length, or 0 when it is not well-formed
// (overlong forms, surrogates and values above U+10FFFF are not).
size_t DecodeUtf8(const std::string &text, size_t at, uint32_t &codePoint) {
    // Going through unsigned char keeps bytes from 0x80 up positive, so the range tests below work
    // where char is signed.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // The caller must pass an offset inside the text; only the bytes after the lead are checked
    // against its end.
    unsigned char lead = byte(at);
    size_t length;
    uint32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // 0xC0 and 0xC1 are left out, as they could only begin overlong forms. The mask keeps the
        // payload bits of the lead byte.
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed, and this test keeps the loop from
    // reading past it.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then
        // 0x20AC.
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 AF decodes to 0x2F, below the minimum of
    // 0x800, and F4 90 80 80 to 0x110000.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// The digit count is a minimum: with four digits and "U+", 0x41 gives "U+0041" and 0x1F600 gives
// "U+1F600".
std::string Hex(uint32_t value, int digits, const char *prefix) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%0*X", prefix, digits, static_cast<unsigned>(value));
    return text;
}

// Line and column of the byte at offset, counting characters as UTF-8 lead bytes.
void Locate(const std::string &text, size_t offset, ConversionProblem &problem) {
    problem.line = 1;
    problem.column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++problem.line;
            problem.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++problem.column;
        }
    }
}

// Records the problem at offset and returns how many bytes to skip over.
size_t Report(const std::string &text, size_t offset, std::vector<ConversionProblem> &problems) {
    ConversionProblem problem;
    Locate(text, offset, problem);
    uint32_t codePoint = 0;
    size_t length = DecodeUtf8(text, offset, codePoint);
    if (length > 0) {
        // Callers come here only after a failed conversion, so a well-formed sequence must be a
        // character that the code page lacks.
        problem.what = Hex(codePoint, 4, "U+") + " has no Windows-1252 byte";
    } else {
        problem.what = "invalid UTF-8 byte " + Hex(static_cast<unsigned char>(text[offset]), 2, "0x");
        // Only one byte is skipped, so decoding picks up again at the very next one. In E2 82
        // followed by "a", both E2 and 82 are reported and the "a" is kept. The result is never
        // zero, which keeps the conversion loops moving.
        length = 1;
    }
    problems.push_back(problem);
    return length;
}

#if defined(_WIN32)
// The characters that Windows-1252 places at 0x80 to 0x9F; 0 where the code page has none.
const uint16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int Windows1252Byte(uint32_t codePoint) {
    // In these ranges the Windows-1252 byte equals the code point. Zero also returns here, so it
    // cannot match the empty table entries below.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    // The position in the table gives the byte: U+201C stands at index 19, so it becomes 0x93.
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == codePoint) return 0x80 + i;
    return -1;
}

void Convert(const std::string &utf8, std::string &out, std::vector<ConversionProblem> &problems) {
    for (size_t at = 0; at < utf8.size();) {
        uint32_t codePoint = 0;
        size_t length = DecodeUtf8(utf8, at, codePoint);
        // Malformed input and characters without a byte share the value -1; Report tells them
        // apart by decoding again.
        int byte = length > 0 ? Windows1252Byte(codePoint) : -1;
        if (byte < 0) {
            at += Report(utf8, at, problems);
            continue;
        }
        out.push_back(static_cast<char>(byte));
        at += length;
    }
}
#else
void Convert(const std::string &utf8, std::string &out, std::vector<ConversionProblem> &problems) {
    // iconv_open takes the target character set first, then the source.
    iconv_t converter = iconv_open("WINDOWS-1252", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw ToolError(kExitInput, "iconv cannot convert from UTF-8 to WINDOWS-1252");
    std::string buffer(utf8.size(), '\0');  // never longer than the UTF-8 text
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *output = &buffer[0];
    size_t outLeft = buffer.size();
    while (inLeft > 0) {
        // iconv moves the pointers and counts past what it has converted. Success means the rest
        // of the text is done; on failure, in points at the sequence that stopped it.
        if (iconv(converter, &in, &inLeft, &output, &outLeft) != static_cast<size_t>(-1)) break;
        // EILSEQ stands for a bad or unconvertible sequence, EINVAL for one cut off at the end.
        // Both are reported and skipped; any other error ends the loop with the output so far.
        if (errno != EILSEQ && errno != EINVAL) break;
        size_t skip = Report(utf8, static_cast<size_t>(in - utf8.data()), problems);
        in += skip;
        inLeft -= skip;
    }
    iconv_close(converter);
    // outLeft is the unused tail of the buffer, so only converted bytes are appended.
    out.append(buffer.data(), buffer.size() - outLeft);
}
#endif

// Unicode for the bytes 0x80 to 0xFF of code page 437.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Three bytes are enough because the values come from a 16-bit table or are ASCII. 0x00E9 becomes
// C3 A9, and 0x2592 becomes E2 96 92.
std::string EncodeUtf8(uint32_t codePoint) {
    std::string out;
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    return out;
}

}  // namespace

std::string Utf8ToWindows1252(const std::string &utf8, std::vector<ConversionProblem> &problems) {
    // The comparison is also well defined for a text shorter than three bytes, which simply does
    // not match.
    bool byteOrderMark = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0;
    std::string out;
    out.reserve(utf8.size());
    // The mark is removed before conversion, so reported columns do not count it.
    Convert(byteOrderMark ? utf8.substr(3) : utf8, out, problems);
    return out;
}

std::string Cp437ToUtf8(unsigned char byte) {
    // Bytes below 0x80 pass through unchanged, control bytes included; the rest index the table
    // from 0x80, so 0x82 reads entry 2, U+00E9.
    return EncodeUtf8(byte < 0x80 ? byte : kCp437High[byte - 0x80]);
}

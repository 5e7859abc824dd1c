// UTF-8 to Windows-1252 for a user dictionary: iconv on Linux, the host kit's table on Windows.
#include "tools/tppcat/charset.h"

#include <cstdint>
#include <cstdio>

#if !defined(_WIN32)
#include <iconv.h>

#include <cerrno>
#endif

#include "tools/host-kit/characters.h"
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
        problem.what = Hex(codePoint, 4, "U+") + " has no Windows-1252 byte";
    } else {
        problem.what = "invalid UTF-8 byte " + Hex(static_cast<unsigned char>(text[offset]), 2, "0x");
        length = 1;
    }
    problems.push_back(problem);
    return length;
}

#if defined(_WIN32)
// The Windows-1252 byte of a character, or -1; the bytes 0x80 to 0x9F looked up in the host kit's table.
int Windows1252Byte(uint32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<int>(codePoint);
    for (int byte = 0x80; byte < 0xA0; ++byte)
        if (host_kit::Windows1252Character(static_cast<unsigned char>(byte), 0) == codePoint) return byte;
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

// SSML 1.1 documents, parsed as a stream with expat, written for the module as text and control tags.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <expat.h>

#include "input/reader.h"

namespace tppin {

// An SSML phoneme element, kept for the host.
struct Phoneme {
    std::string ph;
    std::string alphabet;
    uint64_t start = 0;   // module bytes of its text
    uint64_t length = 0;
};

// Bookmark names by number (from 1) and phonemes, filled in as the document is read.
struct Annotations {
    std::deque<std::string> bookmarks;  // number n is bookmarks[n - 1]
    std::deque<Phoneme> phonemes;
};

class SsmlReader : public Reader {
public:
    SsmlReader(const ReaderSettings &settings, Output &output, Notes &notes, Annotations &annotations);
    ~SsmlReader() override;
    SsmlReader(const SsmlReader &) = delete;
    SsmlReader &operator=(const SsmlReader &) = delete;

    bool Feed(const uint8_t *bytes, size_t length, bool final) override;
    // The parser's own buffer: a piece read there is not copied again.
    uint8_t *Room(size_t length) override;
    int32_t Encoding() const override { return encoding_; }

    // The most bytes the parser may hold for one token (a tag, a comment) before the document is refused.
    static constexpr int kTokenLimit = 1 << 20;

private:
    enum class Kind : uint8_t { kRead, kSkip, kSentence, kSpell, kPhoneme, kVoice };

    // What an open element changed, to be undone at its end.
    struct Frame {
        Kind kind = Kind::kRead;
        int rate = 0, pitch = 0, volume = 0;  // the steps before the element
        int speaker = 0;                      // the speaker before the element (0: none stated)
        bool spelling = false;                // spelling before the element
        size_t phoneme = 0;
        long outerPhoneme = -1;               // the phoneme open around this one
        Place place;                          // the start tag
        uint64_t tagLength = 0;
    };

    static void XMLCALL OnStart(void *self, const XML_Char *name, const XML_Char **attributes);
    static void XMLCALL OnEnd(void *self, const XML_Char *name);
    static void XMLCALL OnText(void *self, const XML_Char *text, int length);
    static void XMLCALL OnInstruction(void *self, const XML_Char *target, const XML_Char *data);
    static void XMLCALL OnDeclaration(void *self, const XML_Char *version, const XML_Char *encoding, int standalone);
    static void XMLCALL OnEntityDeclaration(void *self, const XML_Char *name, int parameter, const XML_Char *value,
                                            int valueLength, const XML_Char *base, const XML_Char *systemId,
                                            const XML_Char *publicId, const XML_Char *notation);
    static int XMLCALL OnUnknownEncoding(void *self, const XML_Char *name, XML_Encoding *info);

    void Start(std::string_view name, const XML_Char **attributes);
    void End();
    void Text(const XML_Char *text, int length, Place place, uint64_t count);
    // Text waits until the markup after it, so that a document that breaks off gives the module
    // the same bytes however its pieces fell: expat reports the text before an error or not
    // depending on where its buffer ended.
    // (OnText joins a text that goes on in the parser's buffer; HoldText holds the others.)
    void HoldText(const XML_Char *text, int length);
    void FlushText() {
        if (!held_.empty()) WriteHeldText();
    }
    void WriteHeldText();

    // The place and length of the current parser event in the input.
    Place EventPlace(uint64_t &length) const;
    // Writes module bytes for markup at the current event.
    void Markup(std::string_view bytes, const Place &place, uint64_t length) { output_.Lump(bytes, place, length); }
    // A space before markup that parts words, unless the text already ends in blank space.
    void Separate(const Place &place, uint64_t length);
    // Ends the chunk at markup (p, s) when text came since the last end.
    void EndChunk(const Place &place, uint64_t length);
    // The steps in force from here; their tags are written before the next text, so that a
    // setting undone before any text was read costs nothing.
    void SetSteps(int rate, int pitch, int volume, const Place &place, uint64_t length);
    // Writes the steps' tags before character `next`, when they changed since last written.
    void WriteSteps(uint32_t next) {
        if (rate_ != writtenRate_ || pitch_ != writtenPitch_ || volume_ != writtenVolume_) WriteStepTags(next);
    }
    void WriteStepTags(uint32_t next);
    void SetSpelling(bool on, const Place &place, uint64_t length);
    void Warn(const Place &place, std::string message) { notes_.Warn(place, std::move(message)); }
    void Stop(int32_t code, const Place &place, std::string message);
    // Bytes after the root element's end: a warning at the first that is no blank space.
    void CheckEpilog(const uint8_t *bytes, size_t length, uint64_t offset);
    // The input width of character c in the document's encoding.
    uint32_t Width(uint32_t c) const;

    ReaderSettings settings_;
    Output &output_;
    Notes &notes_;
    Annotations &annotations_;
    XML_Parser parser_ = nullptr;
    int32_t encoding_ = TPPIN_ENCODING_UTF8;
    bool stopped_ = false;
    bool done_ = false;          // the root element has ended
    bool epilogWarned_ = false;
    Place rootEnd_;
    bool sawRoot_ = false;
    std::vector<Frame> frames_;
    int skipDepth_ = 0;          // > 0 inside content that is not read
    int rate_ = 5, pitch_ = 5, volume_ = 5, speaker_ = 0;
    long openPhoneme_ = -1;  // the innermost open phoneme element
    int writtenRate_ = 5, writtenPitch_ = 5, writtenVolume_ = 5;  // as the module was last told
    Place stepsPlace_;  // the markup of the last change
    uint64_t stepsLength_ = 0;
    bool spelling_ = false;
    bool blank_ = true;          // the last text written was blank space (or nothing yet)
    bool textSinceEnd_ = false;  // text was written since the last chunk end
    uint64_t fed_ = 0;
    uint8_t *room_ = nullptr;  // the parser's buffer offered by Room, until the next Feed
    size_t roomLength_ = 0;
    struct HeldText {
        // The text in the parser's buffer, read in place while the parser's current call lasts;
        // null once copied to heldBytes_ from start.
        const char *live;
        size_t start, length;
        Place place;
        uint64_t count;
        bool verbatim;  // UTF-8 text that is the input's own bytes
    };
    // Copies the held text still in the parser's buffer, before the parser's next call moves it.
    // The texts copied come first in held_, their bytes in order in heldBytes_.
    void KeepHeldText();
    std::vector<HeldText> held_;
    std::string heldBytes_;
    size_t heldLength_ = 0;  // the bytes of all held texts
    static constexpr size_t kHeldLimit = 65536;  // written out beyond this, to keep memory bounded
};

}  // namespace tppin

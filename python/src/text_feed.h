// The caller's text on its way to the module: a whole str or bytes, or pieces from a reader.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>

#include "python/src/utf8_positions.h"
#include "quilla60_input.h"

namespace quilla60_py {

namespace py = pybind11;

// What the caller's reader gave: a piece, "no text now", or the end of the text.
enum class Answer { Piece, NoTextNow, End };

// The kind of units that .source counts: bytes of a bytes text, code points of a str.
enum class Units { Unknown, Bytes, CodePoints };

// Serves the module's reader callback. A str goes through the input layer as UTF-8 (any
// character, and SSML when asked); bytes go to the module as they are, or through the layer when
// they are SSML. A whole text is served without the GIL; a Python reader (an iterator or a
// callable) is asked for a piece, with the GIL, only when the last one is used up. A feed is made
// with the GIL for one reader and swapped into its instance under the module lock; every other
// method runs under that lock.
class TextFeed {
public:
    TextFeed();
    ~TextFeed();
    TextFeed(const TextFeed &) = delete;
    TextFeed &operator=(const TextFeed &) = delete;

    // With the GIL, on a new feed: the reader argument of read() or Instance (str, bytes-like,
    // an iterable of pieces, a callable, or None for no text). Throws TypeError, or ValueError for
    // a str that is not valid Unicode (lone surrogates).
    void SetReader(py::object reader, bool ssml);

    // The module's readText callback.
    int32_t ReadText(char *buffer, int32_t *count);

    // The module answered -5: the text is over. Its input error, if any, is kept for
    // TakeInputError; the next text starts from the reader again, with positions from its start.
    void TextEnded();
    // The module's positions restart at the next byte it reads (the reset command).
    void PositionsRestart() { restartBase_ = moduleBytesRead_; }

    // The caller's span [start, stop) of a module span, in the caller's units.
    void Span(int32_t srcStart, int32_t srcLen, int64_t &start, int64_t &stop) const;
    Units TextUnits() const { return units_; }
    // The name of an SSML bookmark by its number; empty when there is none.
    std::string BookmarkName(int32_t number) const;
    // Everything before the module position is mapped: the map may forget it.
    void ForgetBefore(int32_t srcStart);
    // Every byte served to the module from now on is appended to into (null: none kept), for a
    // host that reads the module's source positions in those bytes.
    void RecordModuleInput(std::string *into) { recording_ = into; }

    // An exception the Python reader raised during the last module call, to be raised once the
    // call is over; null when there was none.
    std::unique_ptr<py::error_already_set> TakeError() { return std::move(error_); }
    // What ended the last text early in the input layer (bad SSML, ...); empty when nothing did.
    std::string TakeInputError() { return std::move(inputError_); }

private:
    static int32_t TPP_CDECL Pull(void *user, void *buffer, size_t capacity, size_t *count);
    // Up to capacity bytes of the caller's text into buffer: TPP_OK with *count (at least 1),
    // TPP_READ_NO_INPUT or TPP_READ_END.
    int32_t Serve(char *buffer, size_t capacity, size_t *count);
    Answer NextPiece();  // takes the GIL when the reader is Python
    Answer AskPython();  // with the GIL
    void Keep(py::handle piece);  // with the GIL: the piece's bytes into piece_
    void Decide(Units units);     // the first piece's type decides the units and the layer
    bool OpenLayer();

    py::object whole_;      // the object whose bytes are served from wholeData_
    const char *wholeData_ = nullptr;
    size_t wholeSize_ = 0;
    bool wholeServed_ = false;
    bool wholeAscii_ = false;
    py::object iterator_;   // an iterable's iterator, or null
    py::object callable_;   // a callable reader, or null
    bool ended_ = false;    // the Python reader finished this text
    bool ssml_ = false;

    std::string piece_;     // bytes of the current piece from a Python reader
    const char *data_ = nullptr;  // what is left to serve of the current piece
    size_t left_ = 0;

    Units units_ = Units::Unknown;
    tppin_source *layer_ = nullptr;  // for this text, when it goes through the layer
    bool layerWanted_ = false;
    Utf8Positions positions_;
    int64_t moduleBytesRead_ = 0, restartBase_ = 0;
    std::unique_ptr<py::error_already_set> error_;
    std::string inputError_;
    std::string *recording_ = nullptr;
};

}  // namespace quilla60_py

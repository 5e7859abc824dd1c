// The caller's text on its way to the module: a whole str or bytes, or pieces from a reader.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>

namespace quilla60_py {

namespace py = pybind11;

// What the caller's reader gave: a piece, "no text now", or the end of the text.
enum class Answer { Piece, NoTextNow, End };

// The kind of units that .source counts: bytes of a bytes text, code points of a str.
enum class Units { Unknown, Bytes, CodePoints };

// Serves the module's reader callback. A feed is made with the GIL for one reader and swapped
// into its instance under the module lock; the old one is released with the GIL afterwards. A whole text is converted once and served without the
// GIL; a Python reader (an iterator or a callable) is asked for a piece, with the GIL, only when
// the bytes of the last one are used up. Every method runs under the module lock.
class TextFeed {
public:
    TextFeed();
    ~TextFeed();
    TextFeed(const TextFeed &) = delete;
    TextFeed &operator=(const TextFeed &) = delete;

    // With the GIL, on a new feed: the reader argument of read() or Instance (str, bytes-like,
    // an iterable of pieces, a callable, or None for no text). Throws TypeError, or ValueError for
    // a str that the module cannot read.
    void SetReader(py::object reader);
    // The reader object, for the property.
    py::object Reader() const { return reader_; }

    // The module's readText callback.
    int32_t ReadText(char *buffer, int32_t *count);

    // The text ended (the module answered -5): the next text starts from the reader again, and
    // positions count from its start.
    void TextEnded();
    // The module's positions restart at the next byte it reads (the reset command).
    void PositionsRestart() { restartBase_ = moduleBytesRead_; }

    // The caller's span [start, stop) of a module span, in the caller's units.
    void Span(int32_t srcStart, int32_t srcLen, int64_t &start, int64_t &stop) const;
    Units TextUnits() const { return units_; }

    // An exception the Python reader raised during the last module call, to be raised once the
    // call is over; null when there was none.
    std::unique_ptr<py::error_already_set> TakeError() { return std::move(error_); }

private:
    Answer NextPiece();  // takes the GIL when the reader is Python
    Answer AskPython();  // with the GIL
    void Keep(py::handle piece);  // with the GIL: the piece's module bytes into piece_

    py::object reader_;     // as given
    py::object whole_;      // bytes of a whole text, served from wholeData_
    const char *wholeData_ = nullptr;
    size_t wholeSize_ = 0;
    bool wholeServed_ = false;
    py::object iterator_;   // an iterable's iterator, or null
    py::object callable_;   // a callable reader, or null
    bool ended_ = false;    // the Python reader finished this text

    std::string piece_;     // module bytes of the current piece from a Python reader
    const char *data_ = nullptr;  // what is left to serve of the current piece
    size_t left_ = 0;

    Units units_ = Units::Unknown;
    int64_t moduleBytesRead_ = 0, restartBase_ = 0;
    std::unique_ptr<py::error_already_set> error_;
};

}  // namespace quilla60_py

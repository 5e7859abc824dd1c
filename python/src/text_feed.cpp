// The caller's text served to the module, through the input layer for a str.
#include "python/src/text_feed.h"

#include <cstring>

#include "quilla60.h"

namespace quilla60_py {

TextFeed::TextFeed() = default;

// A feed dropped in the middle of a text still has its layer open. TextEnded sets layer_ to null
// after its own close, so one layer is not closed twice.
TextFeed::~TextFeed() { tppin_close(layer_); }

namespace {

// These types are iterable too, so SetReader must test for them before it asks for an iterator:
// iterating bytes gives ints, which Keep refuses.
bool IsBytesLike(py::handle object) {
    return PyBytes_Check(object.ptr()) || PyByteArray_Check(object.ptr()) || PyMemoryView_Check(object.ptr());
}

// The UTF-8 form of a str, held by the str itself; a str with lone surrogates has none.
const char *Utf8Of(py::handle text, size_t &size) {
    Py_ssize_t length = 0;
    // The pointer lives only as long as the str. SetReader therefore keeps the str in whole_, and
    // Keep copies the bytes into piece_.
    const char *data = PyUnicode_AsUTF8AndSize(text.ptr(), &length);
    if (!data) throw py::error_already_set();
    size = static_cast<size_t>(length);
    return data;
}

py::bytes BytesOf(py::handle object) {
    // A bytes object comes back as itself with a new reference; a bytearray or memoryview is
    // copied, so later changes to it do not reach the text being served.
    PyObject *bytes = PyBytes_FromObject(object.ptr());
    if (!bytes) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(bytes);
}

// The Windows-1252 bytes of a plain str that the input layer would hand over unchanged: every
// character has its byte, and there is no control character but LF, CR and ESC (the layer keeps
// those in plain text and makes the others spaces). None when the str needs the layer.
py::object LayerIsIdentity(py::handle text) {
    // Each character becomes exactly one byte, so a byte position is also a code point position:
    // "a€b" gives 61 80 62, with b at 2 in both. A character outside the code page, such as Ω,
    // makes the encoding fail.
    PyObject *encoded = PyUnicode_AsEncodedString(text.ptr(), "cp1252", "strict");
    if (!encoded) {
        // Failure here only means that the layer is needed, so the pending Python exception must
        // not survive the return.
        PyErr_Clear();
        return py::none();
    }
    py::object bytes = py::reinterpret_steal<py::object>(encoded);
    const char *data = PyBytes_AS_STRING(encoded);
    Py_ssize_t size = PyBytes_GET_SIZE(encoded);
    for (Py_ssize_t i = 0; i < size; ++i) {
        auto byte = static_cast<unsigned char>(data[i]);
        // One such byte, a tab for instance, sends the whole str through the layer.
        if ((byte < 0x20 && byte != '\n' && byte != '\r' && byte != 0x1B) || byte == 0x7F) return py::none();
    }
    return bytes;
}

}  // namespace

// Sets one of whole_, iterator_ and callable_. The order of the tests matters: a str is itself
// iterable, and an object both callable and iterable is called. For the last two, units_ stays
// Unknown until the first piece arrives.
void TextFeed::SetReader(py::object reader, bool ssml) {
    ssml_ = ssml;
    py::object direct = PyUnicode_Check(reader.ptr()) && !ssml ? LayerIsIdentity(reader) : py::none();
    if (!direct.is_none()) {
        // One code point a byte, as the layer would give them: served straight to the module.
        whole_ = direct;
        wholeData_ = PyBytes_AS_STRING(direct.ptr());
        wholeSize_ = static_cast<size_t>(PyBytes_GET_SIZE(direct.ptr()));
        // Set by hand because Decide would ask for the layer for any code point text.
        units_ = Units::CodePoints;
        layerWanted_ = false;
    } else if (PyUnicode_Check(reader.ptr())) {
        whole_ = reader;
        wholeData_ = Utf8Of(reader, wholeSize_);
        wholeAscii_ = PyUnicode_IS_ASCII(reader.ptr());
        Decide(Units::CodePoints);
    } else if (IsBytesLike(reader)) {
        whole_ = BytesOf(reader);
        char *data = nullptr;
        Py_ssize_t size = 0;
        PyBytes_AsStringAndSize(whole_.ptr(), &data, &size);
        wholeData_ = data;
        wholeSize_ = static_cast<size_t>(size);
        Decide(Units::Bytes);
    } else if (reader.is_none()) {
        // The size stays 0, so NextPiece answers End at the first read.
        whole_ = py::bytes("");
    } else if (PyCallable_Check(reader.ptr())) {
        callable_ = reader;
    } else {
        PyObject *it = PyObject_GetIter(reader.ptr());
        if (!it) {
            PyErr_Clear();
            throw py::type_error("the reader must be a str, bytes, an iterable of str or bytes pieces, or a "
                                 "callable that returns them; not " +
                                 std::string(Py_TYPE(reader.ptr())->tp_name));
        }
        iterator_ = py::reinterpret_steal<py::object>(it);
    }
}

void TextFeed::Decide(Units units) {
    units_ = units;
    layerWanted_ = units == Units::CodePoints || ssml_;
}

bool TextFeed::OpenLayer() {
    tppin_options options;
    tppin_options_init(&options);
    options.encoding = units_ == Units::CodePoints ? TPPIN_ENCODING_UTF8 : TPPIN_ENCODING_AUTO;
    options.ssml = ssml_ ? TPPIN_SSML_ON : TPPIN_SSML_OFF;
    // The layer gets this feed's address for its callbacks, so the feed must stay where it is
    // while the layer is open.
    layer_ = tppin_open_pull(&options, &TextFeed::Pull, this);
    return layer_ != nullptr;
}

// The error is copied into inputError_ before the layer is closed. layerWanted_ is kept, so a
// later ReadText opens a fresh layer. Spans and bookmark names must be fetched before this call,
// as they need the open layer and the old restart base.
void TextFeed::TextEnded() {
    if (layer_) {
        tppin_note note{};
        if (tppin_error(layer_, &note) != TPPIN_OK)
            inputError_ = "line " + std::to_string(note.line) + ", column " + std::to_string(note.column) + ": " +
                          (note.message ? note.message : "the input layer failed");
        tppin_close(layer_);
        layer_ = nullptr;
    }
    positions_.Clear();
    moduleBytesRead_ = restartBase_ = 0;
}

// A piece from the Python reader: None is "no text now"; an iterator's end, or an empty piece
// from a callable, is the end of the text.
Answer TextFeed::AskPython() {
    py::object piece;
    if (iterator_) {
        PyObject *next = PyIter_Next(iterator_.ptr());
        // PyIter_Next returns null both at the end and on an exception; only the error indicator
        // tells them apart.
        if (!next) {
            if (PyErr_Occurred()) throw py::error_already_set();
            return Answer::End;
        }
        piece = py::reinterpret_steal<py::object>(next);
    } else {
        piece = callable_();
    }
    if (piece.is_none()) return Answer::NoTextNow;
    Keep(piece);
    // Piece is answered only with at least one byte, which Serve relies on. An iterator has its
    // own way to end, so its empty piece just means nothing for now.
    if (piece_.empty()) return iterator_ ? Answer::NoTextNow : Answer::End;
    return Answer::Piece;
}

void TextFeed::Keep(py::handle piece) {
    Units units;
    if (PyUnicode_Check(piece.ptr())) {
        size_t size = 0;
        const char *data = Utf8Of(piece, size);
        piece_.assign(data, size);
        units = Units::CodePoints;
    } else if (IsBytesLike(piece)) {
        piece_ = static_cast<std::string>(BytesOf(piece));
        units = Units::Bytes;
    } else {
        throw py::type_error(std::string("a reader's piece must be str, bytes or None, not ") +
                             Py_TYPE(piece.ptr())->tp_name);
    }
    // The first piece fixes the units, even if it is empty: "" followed by b"ab" is a TypeError.
    if (units_ != Units::Unknown && units != units_)
        throw py::type_error("a reader's pieces must be all str or all bytes within a text");
    if (units_ == Units::Unknown) Decide(units);
}

Answer TextFeed::NextPiece() {
    if (whole_ || (!iterator_ && !callable_)) {
        if (wholeServed_ || wholeSize_ == 0) return Answer::End;
        wholeServed_ = true;
        data_ = wholeData_;
        left_ = wholeSize_;
        // Only the layer's path needs this table; without a layer, Span uses module positions
        // directly.
        if (layerWanted_ && units_ == Units::CodePoints) positions_.Append(data_, left_, wholeAscii_);
        return Answer::Piece;
    }
    // A finished reader is not asked again, since a callable might return more text after its
    // empty piece.
    if (ended_) return Answer::End;
    // Taken outside the try block so that the handlers, which store Python exceptions, still hold
    // it.
    py::gil_scoped_acquire gil;
    Answer answer;
    try {
        answer = AskPython();
    } catch (py::error_already_set &error) {
        // No exception may pass through the module's C frames. It waits in error_ while Serve
        // answers "no input", until TakeError hands it over after the call.
        error_ = std::make_unique<py::error_already_set>(std::move(error));
        return Answer::NoTextNow;
    } catch (const py::builtin_exception &error) {
        error.set_error();
        error_ = std::make_unique<py::error_already_set>();
        return Answer::NoTextNow;
    } catch (const std::exception &error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
        error_ = std::make_unique<py::error_already_set>();
        return Answer::NoTextNow;
    }
    if (answer == Answer::End) ended_ = true;
    if (answer == Answer::Piece) {
        data_ = piece_.data();
        left_ = piece_.size();
        if (units_ == Units::CodePoints) positions_.Append(data_, left_, false);
    }
    return answer;
}

int32_t TextFeed::Serve(char *buffer, size_t capacity, size_t *count) {
    if (error_) return TPP_READ_NO_INPUT;  // nothing more until the error is raised
    if (left_ == 0) {
        Answer answer = NextPiece();
        if (answer == Answer::End) return TPP_READ_END;
        if (answer == Answer::NoTextNow) return TPP_READ_NO_INPUT;
    }
    size_t n = left_ < capacity ? left_ : capacity;
    // Straight to the module, which strips Ctrl-Z bytes from the end of a piece: a piece that
    // would end in one stops before the run, or takes the run and the byte after it.
    if (!layer_ && n < left_ && data_[n - 1] == '\x1a') {
        // With capacity 4 and "ab", two Ctrl-Z, "cd" left, n drops from 4 to 2: "ab" goes out now,
        // and the next piece is the two Ctrl-Z with "cd" behind them.
        size_t cut = n;
        while (cut > 0 && data_[cut - 1] == '\x1a') --cut;
        if (cut > 0) {
            n = cut;
        } else {
            size_t run = 0;
            while (run < left_ && data_[run] == '\x1a') ++run;
            if (run < left_ && run + 1 <= capacity) n = run + 1;
        }
    }
    std::memcpy(buffer, data_, n);
    data_ += n;
    left_ -= n;
    *count = n;
    return TPP_OK;
}

int32_t TPP_CDECL TextFeed::Pull(void *user, void *buffer, size_t capacity, size_t *count) {
    auto *feed = static_cast<TextFeed *>(user);
    *count = 0;
    // Serve promises at least one byte with TPP_OK, which zero capacity cannot hold.
    if (capacity == 0) return TPP_OK;
    return feed->Serve(static_cast<char *>(buffer), capacity, count);
}

int32_t TextFeed::ReadText(char *buffer, int32_t *count) {
    // On entry *count is the buffer's capacity; with TPP_OK it becomes the number of bytes
    // written.
    if (!buffer || !count || *count <= 0) return TPP_READ_END;
    // The first piece says whether the text goes through the layer.
    if (units_ == Units::Unknown && left_ == 0 && !error_) {
        // This loads data_ and left_ without serving anything, so the Serve that follows finds the
        // piece waiting and does not ask the reader twice.
        Answer answer = NextPiece();
        if (answer == Answer::End) return TPP_READ_END;
        if (answer == Answer::NoTextNow) return TPP_READ_NO_INPUT;
    }
    int32_t status;
    if (layerWanted_) {
        if (!layer_ && !OpenLayer()) {
            inputError_ = "the input layer could not be opened (no memory)";
            return TPP_READ_END;
        }
        status = tppin_read_text(layer_, buffer, count);
    } else {
        size_t n = 0;
        status = Serve(buffer, static_cast<size_t>(*count), &n);
        if (status == TPP_OK) *count = static_cast<int32_t>(n);
    }
    if (status == TPP_OK) {
        // Counts bytes as the module receives them, after the layer, because module positions
        // refer to those.
        moduleBytesRead_ += *count;
        if (recording_) recording_->append(buffer, static_cast<size_t>(*count));
    }
    return status;
}

void TextFeed::Span(int32_t srcStart, int32_t srcLen, int64_t &start, int64_t &stop) const {
    // Module positions count from the last restart: with a base of 100, start 5 and length 3 give
    // 105 to 108. Negative values count as 0.
    int64_t from = restartBase_ + (srcStart > 0 ? srcStart : 0);
    int64_t length = srcLen > 0 ? srcLen : 0;
    if (!layer_) {
        start = from;
        stop = from + length;
        return;
    }
    tppin_span span{};
    // The layer takes 32-bit positions; beyond them, or where it has no mapping, both ends are -1.
    if (from > INT32_MAX || tppin_map_span(layer_, static_cast<int32_t>(from), static_cast<int32_t>(length), &span) !=
                                TPPIN_OK) {
        start = stop = -1;
        return;
    }
    if (units_ == Units::CodePoints) {
        // The layer's offsets are UTF-8 bytes. In "aéb" the b is at byte 3, since é takes two, and
        // at code point 2.
        start = positions_.CodePoint(span.offset);
        stop = positions_.CodePoint(span.offset + span.length);
    } else {
        start = static_cast<int64_t>(span.offset);
        stop = static_cast<int64_t>(span.offset + span.length);
    }
}

std::string TextFeed::BookmarkName(int32_t number) const {
    const char *name = layer_ ? tppin_bookmark_name(layer_, number) : nullptr;
    return name ? name : "";
}

void TextFeed::ForgetBefore(int32_t srcStart) {
    if (!layer_ || srcStart <= 0) return;
    int64_t from = restartBase_ + srcStart;
    if (from > INT32_MAX) return;
    tppin_span span{};
    // positions_ is trimmed by caller offset, so the module position is translated first, before
    // the layer drops its part of the map.
    if (tppin_map_span(layer_, static_cast<int32_t>(from), 0, &span) == TPPIN_OK)
        positions_.ForgetBefore(span.offset);
    tppin_forget_before(layer_, static_cast<int32_t>(from));
}

}  // namespace quilla60_py

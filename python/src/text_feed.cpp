// The caller's text served to the module: a whole text without the GIL, a reader piece by piece.
#include "python/src/text_feed.h"

#include <cstring>

#include "quilla60.h"

namespace quilla60_py {

TextFeed::TextFeed() = default;
TextFeed::~TextFeed() = default;

namespace {

bool IsBytesLike(py::handle object) {
    return PyBytes_Check(object.ptr()) || PyByteArray_Check(object.ptr()) || PyMemoryView_Check(object.ptr());
}

// A str as the module's Windows-1252; a character without a byte there is a ValueError
// (UnicodeEncodeError) naming it and its place.
py::bytes Windows1252(py::handle text) {
    PyObject *encoded = PyUnicode_AsEncodedString(text.ptr(), "cp1252", "strict");
    if (!encoded) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(encoded);
}

}  // namespace

void TextFeed::SetReader(py::object reader) {
    py::object whole, iterator, callable;
    Units units = Units::Unknown;
    if (PyUnicode_Check(reader.ptr())) {
        whole = Windows1252(reader);
        units = Units::CodePoints;
    } else if (IsBytesLike(reader)) {
        whole = py::bytes(py::reinterpret_steal<py::object>(PyBytes_FromObject(reader.ptr())));
        units = Units::Bytes;
    } else if (reader.is_none()) {
        whole = py::bytes("");
    } else if (PyCallable_Check(reader.ptr())) {
        callable = reader;
    } else {
        PyObject *it = PyObject_GetIter(reader.ptr());
        if (!it) {
            PyErr_Clear();
            throw py::type_error("the reader must be a str, bytes, an iterable of str or bytes pieces, or a "
                                 "callable that returns them; not " +
                                 std::string(Py_TYPE(reader.ptr())->tp_name));
        }
        iterator = py::reinterpret_steal<py::object>(it);
    }
    reader_ = std::move(reader);
    whole_ = std::move(whole);
    iterator_ = std::move(iterator);
    callable_ = std::move(callable);
    if (whole_) {
        char *data = nullptr;
        Py_ssize_t size = 0;
        PyBytes_AsStringAndSize(whole_.ptr(), &data, &size);
        wholeData_ = data;
        wholeSize_ = static_cast<size_t>(size);
    } else {
        wholeData_ = nullptr;
        wholeSize_ = 0;
    }
    wholeServed_ = false;
    ended_ = false;
    piece_.clear();
    data_ = nullptr;
    left_ = 0;
    units_ = units;
    moduleBytesRead_ = restartBase_ = 0;
}

void TextFeed::TextEnded() {
    moduleBytesRead_ = restartBase_ = 0;
}

// A piece from the Python reader: str pieces as Windows-1252, bytes as they are; None is "no
// text now"; an iterator's end, or an empty piece from a callable, is the end of the text.
Answer TextFeed::AskPython() {
    py::object piece;
    if (iterator_) {
        PyObject *next = PyIter_Next(iterator_.ptr());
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
    if (piece_.empty()) return iterator_ ? Answer::NoTextNow : Answer::End;
    return Answer::Piece;
}

void TextFeed::Keep(py::handle piece) {
    Units units;
    py::bytes bytes;
    if (PyUnicode_Check(piece.ptr())) {
        bytes = Windows1252(piece);
        units = Units::CodePoints;
    } else if (IsBytesLike(piece)) {
        bytes = py::reinterpret_steal<py::bytes>(PyBytes_FromObject(piece.ptr()));
        if (!bytes) throw py::error_already_set();
        units = Units::Bytes;
    } else {
        throw py::type_error(std::string("a reader's piece must be str, bytes or None, not ") +
                             Py_TYPE(piece.ptr())->tp_name);
    }
    if (units_ != Units::Unknown && units != units_)
        throw py::type_error("a reader's pieces must be all str or all bytes within a text");
    units_ = units;
    piece_ = static_cast<std::string>(bytes);
}

Answer TextFeed::NextPiece() {
    if (whole_ || (!iterator_ && !callable_)) {
        if (wholeServed_ || wholeSize_ == 0) return Answer::End;
        wholeServed_ = true;
        data_ = wholeData_;
        left_ = wholeSize_;
        return Answer::Piece;
    }
    if (ended_) return Answer::End;
    py::gil_scoped_acquire gil;
    Answer answer;
    try {
        answer = AskPython();
    } catch (py::error_already_set &error) {
        error_ = std::make_unique<py::error_already_set>(std::move(error));
        return Answer::NoTextNow;
    } catch (const std::exception &error) {
        // A TypeError from Keep, or a failure of pybind11's own: raised after the call.
        try {
            throw;
        } catch (const py::builtin_exception &builtin) {
            builtin.set_error();
        } catch (...) {
            PyErr_SetString(PyExc_RuntimeError, error.what());
        }
        error_ = std::make_unique<py::error_already_set>();
        return Answer::NoTextNow;
    }
    if (answer == Answer::End) ended_ = true;
    if (answer == Answer::Piece) {
        data_ = piece_.data();
        left_ = piece_.size();
    }
    return answer;
}

int32_t TextFeed::ReadText(char *buffer, int32_t *count) {
    if (!buffer || !count || *count <= 0) return TPP_READ_END;
    if (error_) return TPP_READ_NO_INPUT;  // nothing more until the error is raised
    if (left_ == 0) {
        Answer answer = NextPiece();
        if (answer == Answer::End) return TPP_READ_END;
        if (answer == Answer::NoTextNow) return TPP_READ_NO_INPUT;
    }
    size_t n = left_ < static_cast<size_t>(*count) ? left_ : static_cast<size_t>(*count);
    // The module strips Ctrl-Z bytes from the end of a piece: a piece that would end in one
    // stops before the run, or takes the run and the byte after it where the buffer allows.
    if (n < left_ && data_[n - 1] == '\x1a') {
        size_t cut = n;
        while (cut > 0 && data_[cut - 1] == '\x1a') --cut;
        if (cut > 0) {
            n = cut;
        } else {
            size_t run = 0;
            while (run < left_ && data_[run] == '\x1a') ++run;
            if (run < left_ && run + 1 <= static_cast<size_t>(*count)) n = run + 1;
        }
    }
    std::memcpy(buffer, data_, n);
    data_ += n;
    left_ -= n;
    moduleBytesRead_ += static_cast<int64_t>(n);
    *count = static_cast<int32_t>(n);
    return TPP_OK;
}

void TextFeed::Span(int32_t srcStart, int32_t srcLen, int64_t &start, int64_t &stop) const {
    int64_t length = srcLen > 0 ? srcLen : 0;
    start = restartBase_ + (srcStart > 0 ? srcStart : 0);
    stop = start + length;
}

}  // namespace quilla60_py

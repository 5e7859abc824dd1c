// The caller's user dictionary: a dict copied into C++ or a Python callable asked per word form.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace quilla60_py {

namespace py = pybind11;

// Longest answer taken: the module's answer buffer is 1,024 bytes, and the punctuation cut off a
// word (up to 256 bytes) is put back around the answer.
constexpr size_t kMaxAnswer = 512;

class UserDictionary {
public:
    // With the GIL: a dict of str or bytes keys and values, or a callable taking the word as a
    // str and answering a str, bytes or None (not known). Throws TypeError or ValueError.
    explicit UserDictionary(py::object source);
    ~UserDictionary();
    UserDictionary(const UserDictionary &) = delete;
    UserDictionary &operator=(const UserDictionary &) = delete;

    // The module's userDictionary callback; a dict needs no GIL, a callable takes it.
    int32_t Lookup(const char *word, char *answer, uint16_t *answerLength);
    std::unique_ptr<py::error_already_set> TakeError() { return std::move(error_); }

private:
    int32_t AskPython(const char *word, char *answer, uint16_t *answerLength);

    py::object callable_;
    std::unordered_map<std::string, std::string> entries_;
    std::unique_ptr<py::error_already_set> error_;
};

// A str as Windows-1252 bytes, or bytes as they are; what names the value in errors.
std::string ModuleBytes(py::handle value, const char *what);

}  // namespace quilla60_py

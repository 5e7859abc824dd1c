// Dictionary answers for the module: the copied dict, or the callable with the GIL taken.
#include "python/src/user_dictionary.h"

#include <cstring>

#include "quilla60.h"

namespace quilla60_py {

std::string ModuleBytes(py::handle value, const char *what) {
    if (PyUnicode_Check(value.ptr())) {
        PyObject *encoded = PyUnicode_AsEncodedString(value.ptr(), "cp1252", "strict");
        if (!encoded) {
            PyErr_Clear();
            throw py::value_error(std::string(what) + " " + py::repr(value).cast<std::string>() +
                                  " has a character that Windows-1252 lacks");
        }
        py::bytes bytes = py::reinterpret_steal<py::bytes>(encoded);
        return static_cast<std::string>(bytes);
    }
    if (PyBytes_Check(value.ptr())) return static_cast<std::string>(py::reinterpret_borrow<py::bytes>(value));
    throw py::type_error(std::string(what) + " must be str or bytes, not " + Py_TYPE(value.ptr())->tp_name);
}

namespace {

void CheckAnswer(const std::string &answer, py::handle word) {
    if (answer.size() > kMaxAnswer)
        throw py::value_error("the user dictionary's answer for " + py::repr(word).cast<std::string>() + " is " +
                              std::to_string(answer.size()) + " bytes; at most " + std::to_string(kMaxAnswer) +
                              " are taken");
}

}  // namespace

UserDictionary::UserDictionary(py::object source) {
    if (PyDict_Check(source.ptr())) {
        for (auto item : py::reinterpret_borrow<py::dict>(source)) {
            std::string key = ModuleBytes(item.first, "a user dictionary key");
            if (key.empty() || key.find('\0') != std::string::npos)
                throw py::value_error("a user dictionary key must be a non-empty word without NUL");
            std::string answer = ModuleBytes(item.second, "a user dictionary answer");
            CheckAnswer(answer, item.first);
            entries_[key] = answer;
        }
    } else if (PyCallable_Check(source.ptr())) {
        callable_ = source;
    } else {
        throw py::type_error(std::string("user_dictionary must be a dict or a callable, not ") +
                             Py_TYPE(source.ptr())->tp_name);
    }
}

UserDictionary::~UserDictionary() = default;

int32_t UserDictionary::AskPython(const char *word, char *answer, uint16_t *answerLength) {
    py::gil_scoped_acquire gil;
    try {
        PyObject *decoded = PyUnicode_Decode(word, static_cast<Py_ssize_t>(std::strlen(word)), "cp1252", "replace");
        if (!decoded) throw py::error_already_set();
        py::object text = py::reinterpret_steal<py::object>(decoded);
        py::object reply = callable_(text);
        if (reply.is_none()) return TPP_DICT_NOT_FOUND;
        std::string bytes = ModuleBytes(reply, "a user dictionary answer");
        CheckAnswer(bytes, text);
        std::memcpy(answer, bytes.data(), bytes.size());
        *answerLength = static_cast<uint16_t>(bytes.size());
        return TPP_DICT_FOUND;
    } catch (py::error_already_set &error) {
        error_ = std::make_unique<py::error_already_set>(std::move(error));
    } catch (const py::builtin_exception &error) {
        error.set_error();
        error_ = std::make_unique<py::error_already_set>();
    } catch (const std::exception &error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
        error_ = std::make_unique<py::error_already_set>();
    }
    return TPP_DICT_STOP;
}

int32_t UserDictionary::Lookup(const char *word, char *answer, uint16_t *answerLength) {
    if (!word || !answer || !answerLength) return TPP_DICT_STOP;
    if (error_) return TPP_DICT_STOP;  // nothing more until the error is raised
    if (callable_) return AskPython(word, answer, answerLength);
    auto entry = entries_.find(word);
    if (entry == entries_.end()) return TPP_DICT_NOT_FOUND;
    std::memcpy(answer, entry->second.data(), entry->second.size());
    *answerLength = static_cast<uint16_t>(entry->second.size());
    return TPP_DICT_FOUND;
}

}  // namespace quilla60_py

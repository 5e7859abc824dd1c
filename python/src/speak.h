// quilla60.speak's half in C++: a text read through the module and spoken by the speech back end.
#pragma once

#include <pybind11/pybind11.h>

namespace quilla60_py {

namespace py = pybind11;

// Binds _speak, _wav_bytes and _save_wav; left out of a build without the speech back end.
void BindSpeech(py::module_ &module);

}  // namespace quilla60_py

// The extension module quilla60._quilla60: messages, events and instances of the module.
#include <pybind11/pybind11.h>

#include "python/src/instance.h"
#include "python/src/message.h"
#if defined(QUILLA60_PY_SPEECH)
#include "python/src/speak.h"
#endif

PYBIND11_MODULE(_quilla60, module) {
    module.doc() = "The QUILLA60 module's exports for Python; use the quilla60 package, not this.";
    quilla60_py::BindMessages(module);
    quilla60_py::BindInstance(module);
#if defined(QUILLA60_PY_SPEECH)
    quilla60_py::BindSpeech(module);
#endif
}

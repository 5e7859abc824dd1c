// The module's exports, loaded once per process, and the one lock that every call into it takes.
#pragma once

#include <mutex>
#include <string>

#include "tools/host-kit/module_loader.h"

namespace quilla60_py {

// The module's six exports; loads the library on first use. Throws std::runtime_error with the
// places tried when it cannot be found.
const host_kit::ModuleExports &Module();

// Where the library was loaded from.
const std::string &ModulePath();

// The module is called from one thread at a time for all instances together. A ModuleCall
// releases the GIL, then waits for that lock; the GIL comes back after the lock is let go.
// Callbacks that need Python take the GIL again while the lock is held, never the other way
// round. A call from inside a callback (a reader or dictionary calling back into the binding)
// would wait for itself: it throws std::logic_error instead.
class ModuleCall {
public:
    ModuleCall();
    ~ModuleCall();
    ModuleCall(const ModuleCall &) = delete;
    ModuleCall &operator=(const ModuleCall &) = delete;

private:
    struct GilRelease;
    GilRelease *gil_;
    std::unique_lock<std::mutex> lock_;
};

}  // namespace quilla60_py

// Finds and loads libquilla60 beside the extension or in the library folder of its prefix.
#include "python/src/module_access.h"

#include <dlfcn.h>
#include <unistd.h>

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <vector>

namespace py = pybind11;

namespace quilla60_py {

namespace {

std::mutex gModuleLock;
thread_local bool gInsideModule = false;

// The folder of this extension, found from the address of one of its functions.
std::string ExtensionDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ExtensionDirectory), &info) == 0 || !info.dli_fname) return ".";
    std::string path = info.dli_fname;
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

struct Loaded {
    host_kit::ModuleExports exports;
    std::string path;
};

// Beside the extension first (the build tree and the wheel keep a copy there), then the library
// folder of the prefix the extension is installed in, then the system's search by the soname.
Loaded Load() {
    std::string here = ExtensionDirectory();
    std::vector<std::string> places = {here + "/" + QUILLA60_SONAME};
#if defined(QUILLA60_INSTALLED_LIBRARY)
    places.push_back(here + "/" + QUILLA60_INSTALLED_LIBRARY);
#endif
    std::string tried;
    for (const std::string &place : places) {
        if (access(place.c_str(), F_OK) != 0) {
            tried += "\n  " + place + ": no such file";
            continue;
        }
        host_kit::Library library;
        if (!library.Load(place)) {
            tried += "\n  " + place + ": " + library.Error();
            continue;
        }
        Loaded loaded;
        std::string missing;
        if (!host_kit::ResolveExports(library, host_kit::ExportSet::Std, loaded.exports, missing)) {
            tried += "\n  " + place + ": lacks the export " + missing;
            continue;
        }
        loaded.path = place;
        return loaded;
    }
    // The system's folders, as the dynamic loader finds the soname.
    if (void *handle = dlopen(QUILLA60_SONAME, RTLD_NOW | RTLD_LOCAL)) {
        Loaded loaded;
        auto bind = [&](auto &slot, const char *name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
            return slot != nullptr;
        };
        bool all = bind(loaded.exports.vers, "stdVers") && bind(loaded.exports.open, "stdOpen") &&
                   bind(loaded.exports.close, "stdClose") && bind(loaded.exports.setResources, "stdSetResources") &&
                   bind(loaded.exports.getMessage, "stdGetMessage") && bind(loaded.exports.command, "stdCommand");
        if (all) {
            loaded.path = QUILLA60_SONAME;
            return loaded;
        }
        tried += std::string("\n  ") + QUILLA60_SONAME + ": lacks an export";
    } else {
        const char *error = dlerror();
        tried += std::string("\n  ") + QUILLA60_SONAME + ": " + (error ? error : "not found");
    }
    throw std::runtime_error("quilla60: cannot load the module library; tried:" + tried);
}

const Loaded &TheModule() {
    static const Loaded loaded = Load();
    return loaded;
}

}  // namespace

const host_kit::ModuleExports &Module() { return TheModule().exports; }
const std::string &ModulePath() { return TheModule().path; }

struct ModuleCall::GilRelease {
    py::gil_scoped_release release;
};

ModuleCall::ModuleCall() {
    if (gInsideModule)
        throw std::logic_error("quilla60 was called from inside a reader or user dictionary of a call in progress");
    gil_ = new GilRelease;
    lock_ = std::unique_lock<std::mutex>(gModuleLock);
    gInsideModule = true;
}

ModuleCall::~ModuleCall() {
    gInsideModule = false;
    lock_.unlock();
    delete gil_;
}

}  // namespace quilla60_py

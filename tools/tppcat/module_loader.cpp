// Loads the module with dlopen, or LoadLibrary on Windows, and resolves its exports by name.
#include "tools/tppcat/module_loader.h"

#include "tools/tppcat/tool_error.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace {

#if defined(_WIN32)
const char kLibraryName[] = "QUILLA60.DLL";

// The system's text for the last error; its "%1" insert (as in "Bad EXE format for %1.") names
// the file.
std::string LastErrorText(const std::string &file) {
    DWORD code = GetLastError();
    char text[512] = {0};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        text[--length] = '\0';
    if (length == 0) return "error " + std::to_string(code);
    std::string reason = text;
    for (size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1", at + file.size()))
        reason.replace(at, 2, file);
    return reason;
}

void *OpenLibrary(const std::string &path, std::string &reason) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    const char *name = (length > 0 && length < sizeof full) ? full : path.c_str();
    HMODULE handle = LoadLibraryExA(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle) reason = LastErrorText(path);
    return reinterpret_cast<void *>(handle);
}

void *Resolve(void *library, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string ProgramDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return ".";
    std::string program(path, length);
    size_t slash = program.find_last_of("\\/");
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

const char kSeparator = '\\';
#else
const char kLibraryName[] = "libquilla60.so";

void *OpenLibrary(const std::string &path, std::string &reason) {
    // A name without a slash would make dlopen search the system's folders instead of this one.
    std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    void *handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *error = dlerror();
        reason = error ? error : "unknown error";
        // dlerror repeats the path; keep only what follows it.
        size_t colon = reason.find(": ");
        if (reason.compare(0, name.size(), name) == 0 && colon != std::string::npos)
            reason = reason.substr(colon + 2);
    }
    return handle;
}

void *Resolve(void *library, const char *name) { return dlsym(library, name); }

std::string ProgramDirectory() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

const char kSeparator = '/';
#endif

template <typename Fn>
void Bind(void *library, const std::string &path, Fn &slot, const char *name) {
    slot = reinterpret_cast<Fn>(Resolve(library, name));
    if (!slot) throw ToolError(kExitLibrary, path + " lacks the export " + name);
}

}  // namespace

std::string DefaultLibraryPath() {
    std::string beside = ProgramDirectory() + kSeparator + kLibraryName;
#if defined(TPPCAT_INSTALLED_LIBRARY)
    // Installed, the program finds the module in the library folder, relative to its own.
    if (access(beside.c_str(), F_OK) != 0) return ProgramDirectory() + kSeparator + TPPCAT_INSTALLED_LIBRARY;
#endif
    return beside;
}

ModuleExports LoadModule(const std::string &path) {
    std::string reason;
    void *library = OpenLibrary(path, reason);
    if (!library) throw ToolError(kExitLibrary, path + ": cannot load the library: " + reason);
    ModuleExports exports;
    Bind(library, path, exports.vers, "stdVers");
    Bind(library, path, exports.open, "stdOpen");
    Bind(library, path, exports.close, "stdClose");
    Bind(library, path, exports.setResources, "stdSetResources");
    Bind(library, path, exports.getMessage, "stdGetMessage");
    Bind(library, path, exports.command, "stdCommand");
    return exports;
}

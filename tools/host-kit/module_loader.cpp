// Loads the module with dlopen, or LoadLibrary on Windows, and resolves its exports.
#include "tools/host-kit/module_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace host_kit {

namespace {

#if defined(_WIN32)
// Turns a file path into an open library handle and then into a filled ModuleExports. Load has to
// succeed first, because both symbol lookups return null while there is no handle; ResolveExports
// then fetches each name through Symbol and remembers the first one that fails. Each platform
// branch supplies the same functions, so the code after the last conditional block is shared.
// Nothing here closes a handle, which is why the resolved pointers can be kept.
const char kSeparator = '\\';

// The system's text for the last error; its "%1" insert (as in "Bad EXE format for %1.") names
// the file.
std::string LastErrorText(const std::string &file) {
    // Read first, since later system calls may overwrite the thread's last error.
    DWORD code = GetLastError();
    char text[512] = {0};
    // No insert arguments are passed, so "%1" must stay in the text for the loop below to fill in.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        text[--length] = '\0';
    if (length == 0) return "error " + std::to_string(code);
    std::string reason = text;
    // The search resumes after the inserted name, so a file name that itself contains "%1" cannot
    // make this loop run forever.
    for (size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1", at + file.size()))
        reason.replace(at, 2, file);
    return reason;
}
#else
const char kSeparator = '/';
#endif

// A failed lookup leaves the slot null, and only the first failed name is kept because later ones
// find missing already set.
template <typename Fn>
void Bind(const Library &library, Fn &slot, const char *name, std::string &missing) {
    slot = reinterpret_cast<Fn>(library.Symbol(name));
    if (!slot && missing.empty()) missing = name;
}

}  // namespace

#if defined(_WIN32)
const char kModuleFileName[] = "QUILLA60.DLL";

std::string ProgramDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit is cut off and reported with the full buffer size, so that length
    // counts as failure too.
    if (length == 0 || length >= sizeof path) return ".";
    std::string program(path, length);
    size_t slash = program.find_last_of("\\/");
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

bool Library::Load(const std::string &path) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // A result as large as the buffer or larger means that the full path did not fit; the path is
    // then used as given.
    const char *name = (length > 0 && length < sizeof full) ? full : path.c_str();
    // With a full path, this flag makes the search for the module's own dependencies start in the
    // module's folder rather than the program's.
    HMODULE handle = LoadLibraryExA(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle) error_ = LastErrorText(path);
    handle_ = reinterpret_cast<void *>(handle);
    return handle_ != nullptr;
}

// Never with a null handle: GetProcAddress would search the program itself.
void *Library::Symbol(const char *name) const {
    if (!handle_) return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void *Library::SymbolByOrdinal(int ordinal) const {
    if (!handle_) return nullptr;
    // The ordinal travels in the low word of the name pointer, which is how GetProcAddress tells
    // it from a string.
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}
#else
const char kModuleFileName[] = "libquilla60.so";

std::string ProgramDirectory() {
    char path[PATH_MAX];
    // readlink writes no terminator, so the string below is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

bool Library::Load(const std::string &path) {
    // A name without a slash would make dlopen search the system's folders instead of this one.
    std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps the module's symbols from serving libraries loaded later.
    handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // Reading dlerror also clears it, so it is called once and the result kept.
        const char *error = dlerror();
        error_ = error ? error : "unknown error";
        // dlerror repeats the path; keep only what follows it.
        size_t colon = error_.find(": ");
        if (error_.compare(0, name.size(), name) == 0 && colon != std::string::npos)
            error_ = error_.substr(colon + 2);
    }
    return handle_ != nullptr;
}

void *Library::Symbol(const char *name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

void *Library::SymbolByOrdinal(int) const { return nullptr; }
#endif

// For a program directly in the root folder, the Linux ProgramDirectory gives an empty string, and
// the separator added here still makes a correct absolute path.
std::string ModuleBesideProgram() { return ProgramDirectory() + kSeparator + kModuleFileName; }

bool ResolveExports(const Library &library, ExportSet set, ModuleExports &exports, std::string &missing) {
    // Bind writes only into an empty string, so a name left from an earlier call would hide the
    // new result.
    missing.clear();
    Bind(library, exports.vers, "stdVers", missing);
    Bind(library, exports.open, "stdOpen", missing);
    Bind(library, exports.close, "stdClose", missing);
    Bind(library, exports.setResources, "stdSetResources", missing);
    Bind(library, exports.getMessage, "stdGetMessage", missing);
    Bind(library, exports.command, "stdCommand", missing);
    // With ExportSet::Std the two registration slots are not touched and keep what they held.
    if (set == ExportSet::All) {
        Bind(library, exports.registerServer, "DllRegisterServer", missing);
        Bind(library, exports.unregisterServer, "DllUnregisterServer", missing);
    }
    return missing.empty();
}

}  // namespace host_kit

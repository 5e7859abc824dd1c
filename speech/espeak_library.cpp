// Opens libespeak-ng with dlopen and resolves its functions.
#include "speech/espeak_library.h"

#include <dlfcn.h>

namespace speech {

namespace {

template <typename Fn>
bool Resolve(void *handle, const char *name, Fn &fn, std::string &missing) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!fn && missing.empty()) missing = name;
    return fn != nullptr;
}

}  // namespace

bool EspeakLibrary::Load(const std::string &path, std::string &error) {
    const std::string file = path.empty() ? "libespeak-ng.so.1" : path;
    // RTLD_NOW makes unresolved symbols fail here, not at a later call; RTLD_LOCAL keeps the
    // library's symbols out of the lookups of objects loaded afterwards.
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, which must not be appended to a std::string.
        const char *reason = dlerror();
        error = "speech needs espeak-ng, which is not installed: " + file + " cannot be loaded (" +
                (reason ? reason : "no reason given") + "); install the Debian package libespeak-ng1";
        return false;
    }
    // One test after all the lookups suffices: without espeak_Synth and espeak_Terminate, the
    // error names espeak_Synth.
    std::string missing;
    Resolve(handle, "espeak_Initialize", initialize, missing);
    Resolve(handle, "espeak_SetSynthCallback", setSynthCallback, missing);
    Resolve(handle, "espeak_SetVoiceByName", setVoiceByName, missing);
    Resolve(handle, "espeak_SetVoiceByProperties", setVoiceByProperties, missing);
    Resolve(handle, "espeak_GetCurrentVoice", getCurrentVoice, missing);
    Resolve(handle, "espeak_SetParameter", setParameter, missing);
    Resolve(handle, "espeak_Synth", synth, missing);
    Resolve(handle, "espeak_Terminate", terminate, missing);
    if (!missing.empty()) {
        error = file + " lacks " + missing + ": not espeak-ng's library; install the Debian package libespeak-ng1";
        return false;
    }
    // The handle is never closed, so the resolved pointers stay valid.
    return true;
}

}  // namespace speech

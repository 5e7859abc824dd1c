// libespeak-ng loaded at run time, so that a machine without it gets a clear message, not a
// loader error; the functions the back end calls, resolved by name.
#pragma once

#include <string>

#include <espeak-ng/speak_lib.h>

namespace speech {

struct EspeakLibrary {
    decltype(&espeak_Initialize) initialize = nullptr;
    decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
    decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
    decltype(&espeak_SetVoiceByProperties) setVoiceByProperties = nullptr;
    decltype(&espeak_GetCurrentVoice) getCurrentVoice = nullptr;
    decltype(&espeak_SetParameter) setParameter = nullptr;
    decltype(&espeak_Synth) synth = nullptr;
    decltype(&espeak_Terminate) terminate = nullptr;

    // Loads the library (empty path: libespeak-ng.so.1) for the rest of the process. False,
    // with a message naming the Debian package libespeak-ng1, when it or a function is missing.
    bool Load(const std::string &path, std::string &error);
};

}  // namespace speech

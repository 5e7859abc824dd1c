// The callback table a host hands to stdOpen, and trampolines from its C callbacks to a host object.
#pragma once

#include "quilla60.h"

namespace host_kit {

namespace detail {

template <typename Member, Member member>
struct Trampoline;

template <typename Host, typename Result, typename... Args, Result (Host::*member)(Args...)>
struct Trampoline<Result (Host::*)(Args...), member> {
    static Result TPP_CDECL Call(void *userData, Args... args) {
        return (static_cast<Host *>(userData)->*member)(args...);
    }
};

}  // namespace detail

// The C callback that calls a member function of the host its user data points at: with
// Host::Read(char *, int32_t *), Through<&Host::Read> is a TppReadTextFn.
template <auto member>
constexpr auto Through = &detail::Trampoline<decltype(member), member>::Call;

// The event companion: the module only checks that there is one.
inline void TPP_CDECL NoCompanion(void) {}

// The 15 callbacks and user-data words that stdOpen and stdSetResources take. Each role is set
// through the type the module calls it with, so that a callback of the wrong shape does not
// compile; roles left unset stay null.
struct CallbackTable {
    TppCallback callbacks[TPP_TABLE_SIZE] = {};
    void *userData[TPP_TABLE_SIZE] = {};

    // Every callback null, every user-data word pointing at user.
    explicit CallbackTable(void *user = nullptr) {
        for (void *&word : userData) word = user;
    }

    void SetReader(TppReadTextFn reader) { callbacks[TPP_READ_TEXT] = As(reader); }
    void SetAllocate(TppAllocateFn allocate) { callbacks[TPP_ALLOCATE] = As(allocate); }
    void SetReallocate(TppReallocateFn reallocate) { callbacks[TPP_REALLOCATE] = As(reallocate); }
    void SetFree(TppFreeFn release) { callbacks[TPP_FREE] = As(release); }
    void SetNewEvent(TppNewEventFn newEvent) { callbacks[TPP_NEW_EVENT] = As(newEvent); }
    void SetEventCompanion(TppCallback companion = &NoCompanion) { callbacks[TPP_EVENT_COMPANION] = companion; }
    void SetUserDictionary(TppUserDictionaryFn lookup) { callbacks[TPP_USER_DICTIONARY] = As(lookup); }

private:
    template <typename Fn>
    static TppCallback As(Fn fn) {
        return reinterpret_cast<TppCallback>(fn);
    }
};

}  // namespace host_kit

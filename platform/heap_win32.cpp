// Process heap on Windows, and the DLL entry point that turns off thread notifications.
#include "platform/platform.h"

#include <windows.h>

namespace platform {

void *HeapAllocate(std::size_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void *HeapReallocate(void *block, std::size_t size) {
    if (!block) return HeapAllocate(size);
    return HeapReAlloc(GetProcessHeap(), 0, block, size);
}

void HeapRelease(void *block) {
    if (block) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace platform

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}

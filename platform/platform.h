// The few system services the module uses, behind one interface: Win32 in the DLL, POSIX on Linux.
#pragma once

#include <cstddef>

namespace platform {

// The process heap: the instance objects and the scanner's raw-input buffer live here.
void *HeapAllocate(std::size_t size);
void *HeapReallocate(void *block, std::size_t size);
void HeapRelease(void *block);

}  // namespace platform

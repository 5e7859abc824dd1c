// The few system services the module uses, behind one interface: Win32 in the DLL, POSIX on Linux.
#pragma once

#include <cstddef>

namespace platform {

// The process heap: the instance objects and the scanner's raw-input buffer live here.
void *HeapAllocate(std::size_t size);
void *HeapReallocate(void *block, std::size_t size);
void HeapRelease(void *block);

// The lock of the process-wide instance table, held only while a slot is claimed or released.
// It needs no set-up, so it holds from the first call into the module on.
void LockInstanceTable();
void UnlockInstanceTable();

class InstanceTableGuard {
public:
    InstanceTableGuard() { LockInstanceTable(); }
    ~InstanceTableGuard() { UnlockInstanceTable(); }
    InstanceTableGuard(const InstanceTableGuard &) = delete;
    InstanceTableGuard &operator=(const InstanceTableGuard &) = delete;
};

}  // namespace platform

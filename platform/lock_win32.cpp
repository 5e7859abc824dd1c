// The instance table's lock on Windows: a slim reader/writer lock from kernel32, statically
// initialised, so the DLL needs no set-up at attach and imports nothing beyond the system.
#include <windows.h>

#include "platform/platform.h"

namespace platform {
namespace {

SRWLOCK gInstanceTableLock = SRWLOCK_INIT;

}  // namespace

void LockInstanceTable() { AcquireSRWLockExclusive(&gInstanceTableLock); }
void UnlockInstanceTable() { ReleaseSRWLockExclusive(&gInstanceTableLock); }

}  // namespace platform

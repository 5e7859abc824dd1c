// The instance table's lock on Linux: a mutex in static storage, ready before any constructor runs.
#include <mutex>

#include "platform/platform.h"

namespace platform {
namespace {

std::mutex gInstanceTableLock;  // constexpr constructor: constant-initialised

}  // namespace

void LockInstanceTable() { gInstanceTableLock.lock(); }
void UnlockInstanceTable() { gInstanceTableLock.unlock(); }

}  // namespace platform

// Process heap on Linux: the C library's allocator.
#include "platform/platform.h"

#include <cstdlib>

namespace platform {

void *HeapAllocate(std::size_t size) { return std::malloc(size); }
void *HeapReallocate(void *block, std::size_t size) { return std::realloc(block, size); }
void HeapRelease(void *block) { std::free(block); }

}  // namespace platform

/*
 * Makes the given array the C runtime's heap, so that malloc and free work inside it.
 */
#include "platform/Heap.h"

#include <cstdlib>

#include "platform/controller/EntryPoints.h"

namespace platform {

void HeapSetUp(std::span<uint8_t> array) { kernel::heap_init(array.data(), array.size()); }
void* HeapAlloc(size_t bytes) { return std::malloc(bytes); }
void HeapFree(void* block) { std::free(block); }

}  // namespace platform

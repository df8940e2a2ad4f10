// The module heap. The module reaches it through HeapArray (include/Memory.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// Makes `array` the module's heap. Called once, at start-up, before any allocation.
void HeapSetUp(std::span<uint8_t> array);
// A block aligned for any type, or null when the heap cannot hold it.
void* HeapAlloc(size_t bytes);
void HeapFree(void* block);

}  // namespace platform

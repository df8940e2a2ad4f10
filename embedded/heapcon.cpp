#include "embedded/heapcon.h"

#include <cstddef>

const uint32_t __heap_size = kModuleHeapBytes;
alignas(std::max_align_t) uint8_t __heap_array[kModuleHeapBytes];

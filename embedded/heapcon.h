// The memory of the module heap, under the names by which the kernel knows it.
#pragma once

#include <cstdint>

inline constexpr uint32_t kModuleHeapBytes = 108264;

extern "C" const uint32_t __heap_size;
extern "C" uint8_t __heap_array[kModuleHeapBytes];

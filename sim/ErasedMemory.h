#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/Bytes.h"

namespace sim {

// A large buffer of 0xFF that costs time and memory only where it is written. Running off its end is a
// segmentation fault.
class ErasedMemory {
 public:
  // Throws std::bad_alloc when the address space cannot hold it.
  explicit ErasedMemory(uint64_t size);
  ErasedMemory(const ErasedMemory&) = delete;
  ErasedMemory& operator=(const ErasedMemory&) = delete;
  ~ErasedMemory();

  Bytes bytes() const { return m_bytes; }
  // Makes it all 0xFF again, in the same place.
  void Erase();

 private:
  Bytes m_mapping;  // whole tiles: a guard, the tiles that hold the bytes, a guard
  Bytes m_bytes;
};

}  // namespace sim

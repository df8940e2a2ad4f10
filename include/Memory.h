// The owners of the module's three memories. Each gives back what it holds when it dies, so a raise
// leaks nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

#include "include/Host.h"
#include "platform/Heap.h"

struct HostMemory {
  static constexpr char kExhausted[] = "Not enough host memory";
  static void* Get(uint32_t bytes) { return Host().HostBufGet(bytes); }
  static void Free(void* block) { Host().HostBufFree(block); }
};

struct ModuleHeap {
  static constexpr char kExhausted[] = "Not enough memory in the module heap";
  static void* Get(uint32_t bytes) { return platform::HeapAlloc(bytes); }
  static void Free(void* block) { platform::HeapFree(block); }
};

// An array of plain values in one of the two memories above. Converts to std::span.
template <class T, class Memory>
class OwnedArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  OwnedArray() = default;
  OwnedArray(OwnedArray&& other) noexcept : m_items(std::exchange(other.m_items, {})) {}
  OwnedArray& operator=(OwnedArray&& other) noexcept {
    std::swap(m_items, other.m_items);
    return *this;
  }
  ~OwnedArray() { Release(); }

  // Gives back what it holds and takes `count` items, each set to `fill`. False, and empty, when the
  // memory cannot be had.
  [[nodiscard]] bool TryTake(uint64_t count, const T& fill = T{}) {
    Release();
    if (count == 0) return true;
    if (count > INT32_MAX / sizeof(T)) return false;
    void* const block = Memory::Get(static_cast<uint32_t>(count * sizeof(T)));
    if (block == nullptr) return false;
    m_items = {static_cast<T*>(block), static_cast<size_t>(count)};
    std::uninitialized_fill(begin(), end(), fill);
    return true;
  }

  // The same, raising ERR_GENERAL with `message` when the memory cannot be had.
  void Take(uint64_t count, const T& fill = T{}, const char* message = Memory::kExhausted,
            Where where = Where::current()) {
    if (!TryTake(count, fill)) Raise(ERR_GENERAL, message, where);
  }

  void Release() {
    if (!empty()) Memory::Free(std::exchange(m_items, {}).data());
  }

  void Fill(const T& value) { std::fill(begin(), end(), value); }

  T& operator[](size_t index) { return m_items[Checked(index)]; }
  const T& operator[](size_t index) const { return m_items[Checked(index)]; }
  T* data() { return m_items.data(); }
  const T* data() const { return m_items.data(); }
  T* begin() { return data(); }
  const T* begin() const { return data(); }
  T* end() { return data() + size(); }
  const T* end() const { return data() + size(); }
  uint32_t size() const { return static_cast<uint32_t>(m_items.size()); }
  bool empty() const { return m_items.empty(); }

 private:
  size_t Checked(size_t index) const {
    CHECK(index < size());
    return index;
  }

  std::span<T> m_items;
};

// For page buffers, bitmaps and tables that grow with the device.
template <class T>
using HostArray = OwnedArray<T, HostMemory>;

// For small arrays: the whole heap is about 100 KB.
template <class T>
using HeapArray = OwnedArray<T, ModuleHeap>;

// Room for one object in the object pool. The size is rounded so that the next object is aligned too.
inline void* PoolObjectGet(size_t size) {
  constexpr size_t kAlignment = alignof(uint64_t);
  return LM_Phapi::AlignedBufGet(static_cast<uint32_t>((size + kAlignment - 1) / kAlignment * kAlignment));
}

struct PoolDeleter {
  void operator()(auto* object) const { object->DeleteObj(); }
};

// Owns an object of the pool. Pool objects must die in the reverse order of their creation.
template <class T>
using PoolPtr = std::unique_ptr<T, PoolDeleter>;

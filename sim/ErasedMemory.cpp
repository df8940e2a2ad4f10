/*
 * Reserves one inaccessible address range and maps a shared 1 MiB file of erased bytes over its
 * inner tiles, so that a page takes memory of its own only once it is written.
 */
#include "sim/ErasedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <vector>

namespace sim {
namespace {

// The buffer is one small file of 0xFF, mapped copy-on-write again and again.
constexpr size_t kTileBytes = 1 << 20;

int ErasedTile() {
  static const int file = [] {
    const std::vector<uint8_t> tile(kTileBytes, kErased);
    const int created = memfd_create("erased", MFD_CLOEXEC);
    if (write(created, tile.data(), tile.size()) != static_cast<ssize_t>(tile.size())) throw std::bad_alloc();
    return created;
  }();
  return file;
}

uint8_t* Map(void* where, size_t size, int protection, int flags, int file) {
  void* const mapped = mmap(where, size, protection, MAP_PRIVATE | MAP_NORESERVE | flags, file, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  return static_cast<uint8_t*>(mapped);
}

}  // namespace

ErasedMemory::ErasedMemory(uint64_t size) {
  if (size > PTRDIFF_MAX - 3 * kTileBytes) throw std::bad_alloc();
  const auto wanted = static_cast<size_t>(size);
  const size_t mapped = ((wanted + kTileBytes - 1) / kTileBytes + 2) * kTileBytes;
  m_mapping = {Map(nullptr, mapped, PROT_NONE, MAP_ANONYMOUS, -1), mapped};
  // Pushed up against the rear guard, so the first byte past the end faults. The slack from
  // rounding up lies in front.
  m_bytes = m_mapping.subspan(mapped - kTileBytes - wanted, wanted);
  Erase();
}

ErasedMemory::~ErasedMemory() { munmap(m_mapping.data(), m_mapping.size()); }

void ErasedMemory::Erase() {
  // MAP_FIXED replaces the tiles where they lie and drops their written pages, so spans handed out
  // earlier stay valid.
  for (size_t at = kTileBytes; at < m_mapping.size() - kTileBytes; at += kTileBytes) {
    Map(&m_mapping[at], kTileBytes, PROT_READ | PROT_WRITE, MAP_FIXED, ErasedTile());
  }
}

}  // namespace sim

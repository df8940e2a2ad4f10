#include "bbm/RelocationTable.h"

namespace {

constexpr uint32_t kMagic = 0x524E;

void PutPair(Bytes table, size_t offset, ByteOrder order, uint32_t first, uint32_t second) {
  PutNumber(table, offset, 2, order, first);
  PutNumber(table, offset + 2, 2, order, second);
}

}  // namespace

void PutRelocationHeader(Bytes table, ByteOrder order, uint32_t count) {
  PutPair(table, 0, order, kMagic, count);
}

void PutRelocationEntry(Bytes table, ByteOrder order, size_t index, uint32_t bad_block,
                        uint32_t replacement) {
  PutPair(table, RelocationTableBytes(index), order, bad_block, replacement);
}

// A stored bitmap with one bit per block: block b is bit b % 8 of byte b / 8.
#pragma once

#include <cstdint>

#include "bbm/Bytes.h"

constexpr uint32_t BitmapByteOf(uint32_t blk) { return blk / 8; }

inline bool GetBlockBit(ConstBytes bitmap, uint32_t blk) {
  return (ConstSlice(bitmap, BitmapByteOf(blk), 1)[0] >> blk % 8 & 1) != 0;
}

inline void PutBlockBit(Bytes bitmap, uint32_t blk, bool value) {
  uint8_t& byte = Slice(bitmap, BitmapByteOf(blk), 1)[0];
  byte = (byte & ~(1 << blk % 8)) | value << blk % 8;
}

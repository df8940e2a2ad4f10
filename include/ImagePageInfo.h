#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// One chunk of the user image in a host buffer. The layout is the host's.
struct ImagePageInfo {
  uint8_t* pBuffer = nullptr;
  uint8_t* pBufferEnd = nullptr;  // the last usable byte
  uint32_t imageOffset = 0;       // of pBuffer's first byte
  uint32_t firstBlock = 0;
  uint32_t numBlocks = 0;
  uint8_t hostByte20 = 0;
  uint8_t hostByte21 = 0;
  uint16_t hostHalf22 = 0;
  uint16_t hostHalf24 = 0;
  uint8_t hostByte26 = 0;
  uint32_t hostWord28 = 0;
  uint32_t hostWord32 = 0;
  uint64_t hostWide40 = 0;

  // The chunk's bytes; empty when there is no buffer.
  std::span<uint8_t> Bytes() const {
    if (pBuffer == nullptr || pBufferEnd < pBuffer) return {};
    return {pBuffer, pBufferEnd + 1};
  }
};

static_assert(sizeof(void*) != 4 ||
              (sizeof(ImagePageInfo) == 48 && offsetof(ImagePageInfo, pBufferEnd) == 4 &&
               offsetof(ImagePageInfo, imageOffset) == 8 && offsetof(ImagePageInfo, firstBlock) == 12 &&
               offsetof(ImagePageInfo, numBlocks) == 16 && offsetof(ImagePageInfo, hostByte20) == 20 &&
               offsetof(ImagePageInfo, hostHalf22) == 22 && offsetof(ImagePageInfo, hostHalf24) == 24 &&
               offsetof(ImagePageInfo, hostByte26) == 26 && offsetof(ImagePageInfo, hostWord28) == 28 &&
               offsetof(ImagePageInfo, hostWord32) == 32 && offsetof(ImagePageInfo, hostWide40) == 40));

// Bad-block tables in the manner of Linux. Their bitmap has two bits per block, 11 for good and 00 for bad,
// and four blocks per byte, the lowest in the low bits. A page is seen as sectors of 512 + 16 bytes, each
// with the bitmap of 2048 blocks.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace linux_bbt {

inline constexpr uint32_t kBlocksPerByte = 4;
inline constexpr uint32_t kBitmapBytes = 512;
inline constexpr uint32_t kSectorBytes = 528;
inline constexpr uint32_t kBlocksPerSector = kBitmapBytes * kBlocksPerByte;

inline constexpr char kPageTooSmall[] = "The page is too small for the bad block table";

// Turns `page` into a page of the main table or of its mirror, for the blocks from `first_block` on.
void ComposePage(Bytes page, uint32_t first_block, bool is_main, BadBlockList bad);

enum class ReadResult { kGood, kNoSignature, kDamaged };
// Adds the bad blocks of such a page to `found`, sector by sector, until one fails its check or lies beyond
// the device. Errors are detected, not corrected.
ReadResult ReadPage(ConstBytes page, uint32_t first_block, Dut dut, BadBlockInfo found);

// Composes the one-sector table that a NAND controller with a code of its own reads, and returns the check
// bytes. Blocks from 2048 on are left out.
ConstBytes ComposeNfcSector(Bytes sector, uint32_t word_size, BadBlockList bad);

}  // namespace linux_bbt

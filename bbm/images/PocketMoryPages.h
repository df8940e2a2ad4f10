// The two pages that tell a PocketMory flash layer about one bank's bad blocks.
#pragma once

#include <cstdint>
#include <optional>

#include "bbm/Bytes.h"

// A view of the VFL context record. Numbers are little-endian:
//
//      0  u32         bank
//      4  65 x u16    ten start units, counting up; then erased
//    134  u16         0
//    136  u32         erased
//    140  u32         the slot before the one in use
//    144  u16         bad blocks
//    146  2 x u16     0
//    150  u16         bad units
//    152  800 x u16   per reserved block: the block that it replaces, 0 if free, 0xFFFF if bad
//   1752  256 bytes   a bit per 8 blocks, from bit 7 down; cleared where one is replaced
//   2008  4 bytes     per context slot: 0 good, 1 bad, erased if there is no such slot
class VflContext {
 public:
  static constexpr uint32_t kBytes = 2012;
  static constexpr uint32_t kReservedBlocks = 800;
  static constexpr uint32_t kBankBlocks = 256 * 8 * 8;
  static constexpr uint32_t kSlots = 4;

  explicit VflContext(Bytes main_area) : m_main(main_area) {}

  // A record without bad blocks, and zeros behind it.
  void Reset(uint32_t bank, uint32_t first_unit);
  void SetBadCount(uint32_t blocks, uint32_t blocks_per_unit);

  void SetReservedBad(uint32_t index);
  // Gives `block` the first free reserved block. False when the record has no room for that.
  bool Replace(uint32_t block);
  // The index of the reserved block that replaces `block`.
  std::optional<uint32_t> ReplacementOf(uint32_t block) const;

  Bytes SlotFlags() const { return Slice(m_main, kBytes - kSlots, kSlots); }
  // Records the first good slot as the one in use, and returns it.
  std::optional<uint32_t> ChooseSlot();

 private:
  Bytes m_main;
};

enum class PocketMoryPageType : uint8_t { kSlotStates = 0xFF, kVflContext = 0x00 };

// Whether a page of this shape holds the record and its spare data.
bool PocketMoryPagesFit(uint32_t main_bytes, uint32_t spare_bytes);
// Fills in the erased spare area of a composed page.
void MakeSpareData(ConstBytes main, Bytes spare, PocketMoryPageType type);

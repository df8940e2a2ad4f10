#include "bbm/images/PocketMoryPages.h"

#include <algorithm>
#include <array>

#include "bbm/ecc/Crc.h"
#include "bbm/ecc/Hamming.h"

namespace {

constexpr uint32_t kStartListAt = 4;
constexpr uint32_t kStartUnits = 10;
constexpr uint32_t kStartListEnd = 134;
constexpr uint32_t kErasedWordAt = 136;
constexpr uint32_t kSlotIndexAt = 140;
constexpr uint32_t kBadCountAt = 144;
constexpr uint32_t kBadUnitsAt = 150;
constexpr uint32_t kReplacementsAt = 152;
constexpr uint32_t kBitmapAt = 1752;

constexpr uint32_t kFreeEntry = 0;
constexpr uint32_t kBadEntry = 0xFFFF;
constexpr uint8_t kGoodSlot = 0;

constexpr uint32_t kSpareHeadBytes = 4;
constexpr uint32_t kParityBytes = 8;

// Where the parities start in the spare area; only two page sizes have them.
std::optional<uint32_t> ParitiesAt(size_t main_bytes) {
  if (main_bytes == 2048) return 16;
  if (main_bytes == 4096) return 24;
  return std::nullopt;
}

// The 53 BCH parity bits of a sector, highest first, then zeros. Short data is padded with erased bytes.
std::array<uint8_t, kParityBytes> enc_reg(ConstBytes data) {
  constexpr unsigned kParityBits = 53;
  using Bch = Crc<kParityBits, 0x1CF650C4FC8BFD, BitOrder::kMsbFirst>;
  uint64_t parity = Bch::Update(0, data);
  for (size_t size = data.size(); size < kEccSectorBytes; ++size) parity = Bch::Update(parity, {&kErased, 1});
  parity <<= 64 - kParityBits;

  std::array<uint8_t, kParityBytes> bytes = {};
  PutBe32(bytes, 0, static_cast<uint32_t>(parity >> 32));
  PutBe32(bytes, 4, static_cast<uint32_t>(parity));
  return bytes;
}

}  // namespace

void VflContext::Reset(uint32_t bank, uint32_t first_unit) {
  Fill(m_main, 0x00);
  PutLe32(m_main, 0, bank);
  Fill(Slice(m_main, kStartListAt, kStartListEnd - kStartListAt), kErased);
  for (uint32_t k = 0; k < kStartUnits; ++k) PutLe16(m_main, kStartListAt + 2 * k, first_unit + k);
  PutLe32(m_main, kErasedWordAt, 0xFFFFFFFF);
  PutLe32(m_main, kSlotIndexAt, kSlots - 1);
  Fill(Slice(m_main, kBitmapAt, kBytes - kBitmapAt), kErased);
}

void VflContext::SetBadCount(uint32_t blocks, uint32_t blocks_per_unit) {
  PutLe16(m_main, kBadCountAt, blocks);
  PutLe16(m_main, kBadUnitsAt, DivideRoundingUp(blocks, blocks_per_unit));
}

void VflContext::SetReservedBad(uint32_t index) { PutLe16(m_main, kReplacementsAt + 2 * index, kBadEntry); }

bool VflContext::Replace(uint32_t block) {
  const std::optional<uint32_t> index = ReplacementOf(kFreeEntry);
  if (!index || block >= kBankBlocks) return false;
  PutLe16(m_main, kReplacementsAt + 2 * *index, block);
  m_main[kBitmapAt + block / 64] &= static_cast<uint8_t>(~(0x80 >> block / 8 % 8));
  return true;
}

std::optional<uint32_t> VflContext::ReplacementOf(uint32_t block) const {
  for (uint32_t index = 0; index < kReservedBlocks; ++index) {
    if (GetLe16(m_main, kReplacementsAt + 2 * index) == block) return index;
  }
  return std::nullopt;
}

std::optional<uint32_t> VflContext::ChooseSlot() {
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    if (SlotFlags()[slot] != kGoodSlot) continue;
    PutLe32(m_main, kSlotIndexAt, (slot + kSlots - 1) % kSlots);
    return slot;
  }
  return std::nullopt;
}

bool PocketMoryPagesFit(uint32_t main_bytes, uint32_t spare_bytes) {
  const std::optional<uint32_t> at = ParitiesAt(main_bytes);
  const size_t needed = at ? *at + (main_bytes / kEccSectorBytes + 2) * kParityBytes : kSpareHeadBytes;
  return main_bytes >= VflContext::kBytes && spare_bytes >= needed;
}

//    1         0x00; all that a page of another size than 2048 or 4096 bytes gets
//    8         the page's type
//   16 or 24   the parity of each sector
//   behind     the parity of the spare area from byte 4 up to here, twice
void MakeSpareData(ConstBytes main, Bytes spare, PocketMoryPageType type) {
  Put8(spare, 1, 0x00);
  const std::optional<uint32_t> first = ParitiesAt(main.size());
  if (!first) return;

  Put8(spare, 8, static_cast<uint8_t>(type));
  uint32_t at = *first;
  for (size_t sector = 0; sector < main.size() / kEccSectorBytes; ++sector, at += kParityBytes) {
    PutBytes(spare, at, enc_reg(EccSector(main, sector)));
  }
  const auto spare_parity = enc_reg(Slice(spare, kSpareHeadBytes, at - kSpareHeadBytes));
  PutBytes(spare, at, spare_parity);
  PutBytes(spare, at + kParityBytes, spare_parity);
}

#include "bbm/xsr/XsrSectors.h"

#include <optional>

#include "bbm/ecc/Hamming.h"

namespace xsr {
namespace {

constexpr uint8_t kWrittenFlag = 0xFE;
constexpr size_t kAltPcbAt = 10;

// Without an address, the rest moves down to byte 0.
//
//   0  u24 LE   page address
//   3  u8       0xFE
//   6  3 bytes  EccGen3 of the main bytes, not inverted
//   9  u16      0
void SetSpareAreaValues(Bytes spare, ConstBytes main, std::optional<uint32_t> address) {
  constexpr size_t kAddressBytes = 3;
  if (address) PutNumber(spare, 0, kAddressBytes, ByteOrder::kLittle, *address);
  const Bytes rest = spare.subspan(address ? kAddressBytes : 0);
  Put8(rest, 0, kWrittenFlag);
  PutBytes(rest, 3, EccGen3(main, false));
  PutLe16(rest, 6, 0);
}

std::optional<uint32_t> AddressOf(Sector sector, const PageAddresses& addresses) {
  switch (sector) {
    case kULockPCH: return addresses.unlocked_pcb;
    case kLockPCHD: return addresses.locked_pcb;
    case kUBMP: return addresses.unlocked_map;
    default: return std::nullopt;
  }
}

}  // namespace

void SectorSet::Put16(Sector sector, size_t at, uint32_t value) const {
  PutNumber(Main(sector), at, 2, m_dialect.order, value);
}

void SectorSet::Put32(Sector sector, size_t at, uint32_t value) const {
  PutNumber(Main(sector), at, 4, m_dialect.order, value);
}

//    0  8 bytes  "ULOCKPCH" or "LOCKPCHD"
//    8  u16      nAge
//   10  u16      nAltPCB
//   12  8 bytes  0
void SectorSet::PutPcb(Sector sector, uint32_t nAltPCB, uint32_t nAge) const {
  PutText(Main(sector), 0, sector == kULockPCH || sector == kULockPCHAlt ? "ULOCKPCH" : "LOCKPCHD");
  Put16(sector, 8, nAge);
  Put16(sector, kAltPcbAt, nAltPCB);
  Fill(Slice(Main(sector), 12, 8), 0);
}

void SectorSet::ExchangeAltPcb(Sector sector) const { SwapBytes16(Slice(Main(sector), kAltPcbAt, 2)); }

//    0        8 bytes  "XSRPARTI"
//    8        u32      version
//   12        u32      number of entries
//   16 + 16j  4 x u32  ID, attribute, start and length of entry j
void SectorSet::PutPartitions(Sector sector, std::span<const Partition> partitions) const {
  PutText(Main(sector), 0, "XSRPARTI");
  Put32(sector, 8, m_dialect.partition_version);
  Put32(sector, 12, static_cast<uint32_t>(partitions.size()));
  size_t at = 16;
  for (const Partition& partition : partitions) {
    for (const uint32_t value : {partition.id, partition.attribute, partition.start, partition.length}) {
      Put32(sector, at, value);
      at += 4;
    }
  }
}

//   0       u16  magic
//   2       u16  age
//   4 + 4k  u16  bad block of entry k
//   6 + 4k  u16  its replacement, counted from the reservoir's start
void SectorSet::PutMap(Sector sector, MapHeader header, BadBlockList bad, BlockRange area,
                       uint32_t rba_start) const {
  auto entry = bad.begin();
  for (const Sector part : {sector, static_cast<Sector>(sector + 1)}) {
    Put16(part, 0, header.magic);
    Put16(part, 2, header.age);
    for (size_t at = 4; at < kSectorMainBytes && entry != bad.end(); ++entry) {
      if (!area.Contains(entry->bad_blk)) continue;
      Put16(part, at, entry->bad_blk);
      Put16(part, at + 2, entry->repl_blk - rba_start);
      at += 4;
    }
  }
}

void SectorSet::PutMaps(const Reservoir& reservoir, BadBlockList bad) const {
  PutMap(kUBMP, m_dialect.unlocked_map, bad, reservoir.UnlockedArea(), reservoir.m_usRBAStartNo);
  PutMap(kLBMP, m_dialect.locked_map, bad, reservoir.LockedArea(), reservoir.m_usRBAStartNo);
}

void SectorSet::PutAddressedSpares(const PageAddresses& addresses) const {
  ForEachSector([&](Sector sector) {
    if (sector != kParti) SetSpareAreaValues(Spare(sector), Main(sector), AddressOf(sector, addresses));
  });
}

void SectorSet::PutFlags(size_t at) const {
  ForEachSector([&](Sector sector) { Put8(Spare(sector), at, kWrittenFlag); });
}

void SectorSet::RepeatMapSpares() const {
  PutBytes(Spare(kUBMPNext), 0, Spare(kUBMP));
  PutBytes(Spare(kLBMPNext), 0, Spare(kLBMP));
}

void SectorSet::ExchangeSpares() const {
  ForEachSector([&](Sector sector) { SwapBytes16(Spare(sector)); });
}

}  // namespace xsr

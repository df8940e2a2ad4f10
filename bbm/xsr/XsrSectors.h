// What XSR keeps in a reservoir, as sectors of 512 main and 16 spare bytes. XsrPages.h lays them into pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bbm/Bytes.h"
#include "bbm/xsr/Reservoir.h"

namespace xsr {

inline constexpr size_t kSectorMainBytes = 512;
inline constexpr size_t kSectorSpareBytes = 16;
inline constexpr size_t kSectorBytes = kSectorMainBytes + kSectorSpareBytes;
inline constexpr uint32_t kMapEntriesPerSector = 127;
inline constexpr uint32_t kMaxPartitions = 31;

// "Alt" is what an area's second PCB block holds. "Next" continues the map before it.
enum Sector : uint8_t {
  kULockPCH,
  kULockPCHAlt,
  kLockPCHD,
  kLockPCHDAlt,
  kParti,
  kPartiAlt,
  kUBMP,
  kUBMPNext,
  kLBMP,
  kLBMPNext,
  kLBMPAlt,
  kLBMPAltNext,
  kEPIA,
  kSectorCount,
  kNoSector = kSectorCount,
};

struct Partition {
  uint32_t id = 0;
  uint32_t attribute = 0;
  uint32_t start = 0;
  uint32_t length = 0;
};

struct MapHeader {
  uint16_t magic = 0xFCFE;
  uint16_t age = 1;
};

// The values in which the targets' tables differ.
struct Dialect {
  ByteOrder order = ByteOrder::kLittle;
  uint32_t partition_version = 0x00011000;
  MapHeader unlocked_map;
  MapHeader locked_map;
};

// The page numbers that three of the small-page spares carry, wherever their sectors really go.
struct PageAddresses {
  uint32_t unlocked_pcb = 0;
  uint32_t locked_pcb = 0;
  uint32_t unlocked_map = 0;
};

// A view of all the sectors of one reservoir on one DUT. They are composed in three steps, starting erased:
// the main bytes, the spares, the exchange.
class SectorSet {
 public:
  static constexpr size_t kBytes = kSectorCount * kSectorBytes;
  // Where in a spare the byte 0xFE confirms that the sector was written.
  static constexpr size_t kUsualFlagAt = 5;

  SectorSet(Bytes bytes, const Dialect& dialect) : m_bytes(bytes), m_dialect(dialect) {}

  Bytes Main(Sector sector) const { return Slice(m_bytes, sector * kSectorBytes, kSectorMainBytes); }
  Bytes Spare(Sector sector) const {
    return Slice(m_bytes, sector * kSectorBytes + kSectorMainBytes, kSectorSpareBytes);
  }

  // ---- Main bytes ----

  // One of the four PCB sectors, naming the block `nAltPCB`.
  void PutPcb(Sector sector, uint32_t nAltPCB, uint32_t nAge = 1) const;
  // Exchanges the two bytes of that block number.
  void ExchangeAltPcb(Sector sector) const;
  // A partition table of at most kMaxPartitions entries.
  void PutPartitions(Sector sector, std::span<const Partition> partitions) const;
  // The map of the bad blocks in `area`, in `sector` and its "Next". What they cannot hold is left out.
  void PutMap(Sector sector, MapHeader header, BadBlockList bad, BlockRange area, uint32_t rba_start) const;
  // kUBMP and kLBMP with the dialect's headers.
  void PutMaps(const Reservoir& reservoir, BadBlockList bad) const;

  // ---- Spares ----

  // The complete spares of small pages; that of kParti stays erased.
  void PutAddressedSpares(const PageAddresses& addresses) const;
  // The flag, in every spare.
  void PutFlags(size_t at = kUsualFlagAt) const;
  // `code_of(main bytes)` at byte 8 of every spare.
  template <class Code>
  void PutCodes(Code code_of) const {
    ForEachSector([&](Sector sector) { PutBytes(Spare(sector), kCodeAt, code_of(Main(sector))); });
  }
  // Gives the second sector of kUBMP and kLBMP the spare of the first, although that code does not fit it.
  void RepeatMapSpares() const;

  // ---- The exchange of the two bytes of every 16-bit word ----

  void ExchangeAll() const { SwapBytes16(m_bytes); }
  void ExchangeSpares() const;

 private:
  static constexpr size_t kCodeAt = 8;

  template <class Step>
  static void ForEachSector(Step step) {
    for (uint8_t sector = 0; sector < kSectorCount; ++sector) step(static_cast<Sector>(sector));
  }
  void Put16(Sector sector, size_t at, uint32_t value) const;
  void Put32(Sector sector, size_t at, uint32_t value) const;

  Bytes m_bytes;
  Dialect m_dialect;
};

}  // namespace xsr

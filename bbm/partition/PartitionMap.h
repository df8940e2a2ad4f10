// The partitions of a job, as its settings give them, and where their blocks lie on each socket.
#pragma once

#include <cstdint>

#include "bbm/BadBlockList.h"
#include "bbm/DutBlockMap.h"
#include "include/Host.h"
#include "include/Memory.h"

inline constexpr char kPartitionEndTooHigh[] = "Partition End Address exceeds device size.";
inline constexpr char kPartitionStartInvalid[] = "Partition Start Address is invalid value.";
inline constexpr char kPartitionLengthInvalid[] = "Partition Length is invalid value.";

// The name of a partition's setting, such as "QMP Partition 3 Start".
Text PartitionSettingName(const char* family, uint32_t number, const char* field);

// A range of physical blocks. The image fills its first good ones; the rest are spares for the bad ones.
struct PartitionRange {
  uint32_t start = kNoBlock;        // kNoBlock: unused
  uint32_t end = kNoBlock;          // included
  uint32_t length = 0;              // image blocks
  uint32_t image_start = kNoBlock;  // the logical block that goes to `start`

  // Reads the required settings Start, End and Length. `unit` of them make a block: the bounds round down
  // and the length up.
  static PartitionRange Read(const char* family, uint32_t number, uint32_t unit = 1);

  bool IsUsed() const { return start != kNoBlock; }
  uint32_t Size() const { return end - start + 1; }
  bool Contains(uint32_t block) const { return block >= start && block <= end; }
  uint32_t ImageEnd() const { return image_start + length; }
  bool HoldsImageBlock(uint32_t logical) const {
    return IsUsed() && logical >= image_start && logical - image_start < length;
  }
  uint32_t CountOf(BadBlockList bad) const { return bad.CountIn(start, end + 1); }

  // Raises ERR_GENERAL unless the image blocks fit into the partition, and into a device of `dev_blocks`.
  void RequireRoomForImage(uint32_t dev_blocks, Where where = Where::current()) const;
};

class PartitionMap {
 public:
  // ---- The layout; set up once ----

  // Makes `count` unused partitions; raises ERR_GENERAL when the heap cannot hold them.
  void Resize(uint32_t count, Where where = Where::current());
  uint32_t size() const { return m_partitions.size(); }
  PartitionRange& operator[](uint32_t index) { return m_partitions[index]; }
  const PartitionRange* begin() const { return m_partitions.begin(); }
  const PartitionRange* end() const { return m_partitions.end(); }

  bool HoldsImageBlock(uint32_t logical) const;
  // Of the logical blocks from `first` to `end` - 1, takes those out of the program selection that are no
  // partition's image blocks. Does not commit.
  void DeselectAllButImage(uint32_t first, uint32_t end) const;
  // The first block of `partition` that another one claims, since it starts there; kNoBlock when none does.
  uint32_t IntruderStart(const PartitionRange& partition) const;
  // Whether these bad blocks push an image block of `partition` into a partition that starts inside it.
  bool PushesIntoIntruder(const PartitionRange& partition, BadBlockList bad) const;

  // ---- The sockets' maps; built at each power-up ----

  DutBlockMap& Blocks() { return m_dwBlockMap; }
  // Maps the partition's logical blocks to its good blocks, in order. With bad blocks the last ones, which
  // are spares and only ever read, map beyond its end.
  void MapSkipping(Dut dut, const PartitionRange& partition, BadBlockList bad);

 private:
  HeapArray<PartitionRange> m_partitions;
  DutBlockMap m_dwBlockMap;
};

#include <algorithm>
#include <array>

#include "bbm/DutBlockMap.h"
#include "bbm/Scheme.h"
#include "bbm/ecc/Hamming.h"
#include "bbm/images/CustomerLayout.h"
#include "bbm/images/MappedBlocks.h"
#include "bbm/images/PatchedImageBlocks.h"
#include "bbm/skip/BBMgr_Skip.h"

namespace {

// The code of EccGen_S for data of any length, padded or folded to a sector.
Ecc3 GenerateEcc(ConstBytes data) {
  return Ecc3FromBits(~ParitiesOf(data, kEccSectorBytes).Rotated(Parities::kColumnParities));
}

// The spare bytes of the target's controller. A and B are the codes of the two halves of the main area, and
// S is that of spare bytes 4, 6 and 8 to 13:
//
//    0  A[2] bits 7-2, S[0] bits 1-0      7  S[2] bits 7-2, S[0] bits 5-4
//    1  B[2] bits 7-2, S[0] bits 3-2     14  B[0], B[1]
//    2  A[0], A[1]
constexpr uint32_t kControllerSpareBytes = 16;
void PutControllerEcc(ConstBytes main, Bytes spare) {
  const size_t half = main.size() / 2;
  const Ecc3 a = GenerateEcc(main.first(half));
  const Ecc3 b = GenerateEcc(main.subspan(half, half));
  const Ecc3 s = GenerateEcc(
      std::array{spare[4], spare[6], spare[8], spare[9], spare[10], spare[11], spare[12], spare[13]});
  const auto columns_with = [&](const Ecc3& code, int shift) {
    return (code[2] & 0xFC) | (s[0] >> shift & 3);
  };
  Put8(spare, 0, columns_with(a, 0));
  Put8(spare, 1, columns_with(b, 2));
  Put8(spare, 7, columns_with(s, 4));
  PutBytes(spare, 2, std::span(a).first(2));
  PutBytes(spare, 14, std::span(b).first(2));
}

// A header block has an entry per data block of its file, 62 of them in bytes 16 to 511 of each 528 bytes
// but the first:
//
//   0  u32 LE  byte address of the block, spare areas not counted
//   4  u16 LE  number of the block in its file, from 1
constexpr uint32_t kEntryBytes = 8;
constexpr uint32_t EntryOffset(uint32_t index) {
  return 528 * (1 + index / 62) + 16 + kEntryBytes * (index % 62);
}

// Skips bad blocks inside each of up to eight partitions. The first three hold files, whose header blocks
// are corrected for each socket.
class BBMgr_NXP_TV520 : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  ~BBMgr_NXP_TV520() override { dbgprintf("BBMgr_NXP_TV520: dtor\n"); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    ReadPartitions();
    ReadFiles();
    DeselectUnusedBlocks();
    m_pBlockMap.Take(m_dev_blocks);
    m_Headers.Open(m_page_sz_bytes, m_pages_per_block);
    for (File& file : m_Files) {
      CheckFile(file);
      if (file.header != 0) file.copy = m_Headers.Add(ImageOffset(file.header));
    }
    m_pImagePage.Take(m_page_sz_bytes);
  }

  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override { return m_pBlockMap.Translate(logical); }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_max_bad_blocks; }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_pBlockMap.Clear();
    for (const Dut dut : kAllDuts) MapBlocks(dut);
    m_Headers.Refresh();
    return PatchHeaders();
  }

  // The DUTs on which the block does not fit its partition, or a partition that overlaps it puts it where
  // another block's data goes.
  DutMask DutsWithoutPlace(uint32_t logical) override {
    const auto brings_data = [this](uint32_t blk) {
      return blk < NumBlocksProgGet() && IsSelected(blk) && ImageBlockHasData(blk, m_pImagePage);
    };
    const auto part = std::ranges::find_if(
        m_Partitions.rbegin(), m_Partitions.rend(),
        [&](const Partition& it) { return it.used && logical >= it.start && logical <= it.end; });
    if (part == m_Partitions.rend()) return 0;
    return DutsWhere([&](Dut dut) {
      const bool clamped = BadBlocks(dut).Skip(logical, part->start) > part->end;
      return clamped || IsDisplaced(m_pBlockMap[dut], BadBlocks(dut), m_dev_blocks, logical, brings_data);
    });
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    const auto file = std::ranges::find(m_Files, blk, &File::header);
    if (blk != 0 && file != m_Files.end()) return m_Headers.Serve(file->copy, page);
    return BadBlockMgr::PageDataGet(blk, page, info);
  }

 private:
  struct Partition {
    uint32_t start = 0;
    uint32_t end = 0;  // its last block
    bool used = false;
  };
  struct File {
    uint32_t start = 0;
    uint32_t end = 0;     // its last data block
    uint32_t header = 0;  // behind the data; 0: there is none
    uint32_t copy = 0;    // the header's index in m_Headers

    bool HasEntries() const { return header != 0 && start <= end; }
  };

  static constexpr uint32_t kFilePartitions = 3;
  static constexpr uint32_t kFilesPerPartition = 16;
  static constexpr uint32_t kFiles = kFilePartitions * kFilesPerPartition;

  void ReadPartitions() {
    constexpr uint32_t kUnusedType = 0xFFFFFFFF;
    for (uint32_t index = 0; index < m_Partitions.size(); ++index) {
      const auto read = [&](const char* field) {
        return SFValueGetPrivate(Format("NXP Partition %d %s", index + 1, field));
      };
      const Partition& part = m_Partitions[index] = {read("Start"), read("End"), read("Type") != kUnusedType};
      if (part.used && part.end >= m_dev_blocks) {
        Raise(ERR_GENERAL, "Partition End Address exceeds device size.");
      }
    }
  }

  void ReadFiles() {
    for (uint32_t index = 0; index < m_Files.size(); ++index) {
      const auto read = [&](const char* field) {
        return SFValueGetPrivate(Format("NXP Partition %d File %d %s", index / kFilesPerPartition + 1,
                                        index % kFilesPerPartition + 1, field));
      };
      m_Files[index] = {read("Start"), read("End"), read("Header")};
    }
  }

  bool HasPlace(uint32_t blk) const {
    return blk == 0 || std::ranges::any_of(m_Partitions, [blk](const Partition& part) {
             return part.used && blk >= part.start && blk <= part.end;
           });
  }

  void CheckFile(const File& file) const {
    if (!file.HasEntries()) return;
    RequireLayoutFits(m_spare_sz_bytes >= kControllerSpareBytes);
    if (file.end >= m_dev_blocks || file.header >= m_dev_blocks) {
      Raise(ERR_GENERAL, "A file exceeds device size.");
    }
    if (EntryOffset(file.end - file.start) + kEntryBytes > BlockBytes()) {
      Raise(ERR_GENERAL, "A file has more blocks than its header has entries.");
    }
    if (!HasPlace(file.header)) return;  // a file of an unused partition is not programmed at all
    for (uint32_t blk = file.start; blk <= file.end; ++blk) {
      if (!HasPlace(blk)) Raise(ERR_GENERAL, "A file has blocks outside the partitions.");
    }
  }

  void DeselectUnusedBlocks() const {
    for (uint32_t blk = 1; blk < m_dev_blocks; ++blk) {
      if (!HasPlace(blk)) SelectBlock(blk, false);
    }
    for (uint32_t index = 0; index < kFilePartitions; ++index) {
      const Partition& part = m_Partitions[index];
      if (!part.used) continue;
      const auto files = std::span(m_Files).subspan(index * kFilesPerPartition, kFilesPerPartition);
      // A partition's last block stays selected, whether a file has it or not.
      for (uint32_t blk = std::max(part.start, 1u); blk < part.end; ++blk) {
        const auto holds_it = [blk](const File& file) { return blk >= file.start && blk <= file.header; };
        if (std::ranges::none_of(files, holds_it)) SelectBlock(blk, false);
      }
    }
    Host().BlockSelCommit();
  }

  // The blocks that do not fit a partition all go to its last block.
  void MapBlocks(Dut dut) {
    m_pBlockMap[dut][0] = 0;
    for (const Partition& part : m_Partitions) {
      if (!part.used) continue;
      if (part.start > INT32_MAX) Raise(ERR_CHECK_FAILED, "assert failed: logBlock>=0");
      for (uint32_t blk = part.start; blk <= part.end; ++blk) {
        m_pBlockMap[dut][blk] = std::min(BadBlocks(dut).Skip(blk, part.start), part.end);
      }
    }
  }

  // Fails each active socket on which an entry that must change is not the one that the settings promise.
  // True: the host said stop.
  bool PatchHeaders() {
    DutMask wrong = 0;
    for (const File& file : m_Files) wrong |= PatchHeader(file, wrong);
    return CheckActiveDuts([wrong](Dut dut) {
      return HasDut(wrong, dut) &&
             FailDut(dut, 1, "A file header does not list a block that moves on Skt%d", SocketOf(dut));
    });
  }

  // Returns the DUTs on which an entry does not match; the DUTs in `wrong` are passed over.
  DutMask PatchHeader(const File& file, DutMask wrong) {
    if (!file.HasEntries()) return 0;
    bool changed = false;
    for (uint32_t index = 0, blk = file.start; blk <= file.end; ++index, ++blk) {
      for (const Dut dut : kAllDuts) {
        if (HasDut(wrong, dut) || m_pBlockMap[dut][blk] == blk) continue;
        const Bytes entry = Slice(m_Headers.Copy(file.copy, dut), EntryOffset(index), kEntryBytes);
        if (GetLe16(entry, 4) != index + 1) {
          wrong |= DutBit(dut);
          continue;
        }
        PutLe32(entry, 0, m_pBlockMap[dut][blk] * m_mainarea_sz_bytes * m_pages_per_block);
        changed = true;
      }
    }
    for (uint32_t number = 0; changed && number < m_pages_per_block; ++number) {
      for (const Dut dut : kAllDuts) {
        const Bytes page = m_Headers.Page(file.copy, dut, number);
        PutControllerEcc(MainArea(page), SpareArea(page));
      }
    }
    return wrong;
  }

  std::array<Partition, 8> m_Partitions = {};
  std::array<File, kFiles> m_Files = {};
  DutBlockMap m_pBlockMap;
  PatchedImageBlocks m_Headers;
  // Where blocks share a place, their pages are read into it to see which of them has data. It is taken up
  // front, so that no socket's bad blocks decide whether the host is asked for memory.
  HostArray<uint8_t> m_pImagePage;
};

}  // namespace

BB_SCHEME(BBMgr_NXP_TV520, .id = 0x68, .name = "NXP TV520", .construct = ConstructScheme<BBMgr_NXP_TV520>)

#include <algorithm>

#include "bbm/Scheme.h"
#include "bbm/SpecialMarks.h"
#include "bbm/partition/PartitionSkip.h"
#include "bbm/skip/BBMgr_Qualcomm.h"

namespace {

// Skips inside any number of partitions, which are numbered from 0. The image starts with a header of whole
// blocks that is not programmed, so its block numbers run ahead of the device's.
class BBMgr_QualcommMPF_21 : public PartitionSkip<BBMgr_Qualcomm> {
 public:
  using PartitionSkip::PartitionSkip;
  ~BBMgr_QualcommMPF_21() override { dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }

 private:
  void ReadPartitions() override {
    const uint32_t count = SFValueGetPrivate("QMP Max Partitions");
    if (count == 0) Raise(ERR_GENERAL, "Image Error: Number of Partitions set to 0.");
    const uint32_t header_words = SFValueGetPrivate("QMP Data Offset");
    m_partitions.Resize(count);

    const uint32_t block_words = m_raw_page_size * m_pages_per_block;
    if (header_words % block_words != 0) {
      Raise(ERR_GENERAL, "This algorithm only supports data beginning at a block offset.");
    }
    for (uint32_t number = 0; number < count; ++number) {
      PartitionRange& partition = m_partitions[number] = PartitionRange::Read("QMP", number);
      RequireEndOnDevice(partition);
      if (partition.IsUsed()) partition.image_start += header_words / block_words;
    }
  }

  void SetSelection() override {
    for (const PartitionRange& partition : m_partitions) {
      if (!partition.IsUsed()) continue;
      partition.RequireRoomForImage(m_dev_blocks);
      // The host walks no more image blocks than the device has.
      if (partition.length != 0 && partition.ImageEnd() > m_dev_blocks) {
        Raise(ERR_GENERAL, "Data Offset moves a partition's data beyond the device size.");
      }
    }
    m_partitions.DeselectAllButImage(0, m_dev_blocks);
    Host().BlockSelCommit();
  }

  MarkTable MakeMarkTable() override {
    const SPECIAL_BBMARK_E code = WholeWordMark(m_dev_word_size);
    const uint32_t factory_word = m_dev_word_size == 1 && m_page_size == 512 ? kSmallPageMarkWord : 0;
    const uint32_t byte = SettingOr("BB Mark position", factory_word);
    if (byte >= m_spare_sz_bytes) Raise(ERR_GENERAL, "BB Mark position is outside the spare area.");
    const uint32_t word = byte / m_dev_word_size;
    return MarksAt({factory_word, word}, code, std::max(kMarkTableEntries, word + 2));
  }
};

}  // namespace

BB_SCHEME(BBMgr_QualcommMPF_21, .id = 0x73, .name = "Qualcomm Multiple Partition v2.1",
          .construct = ConstructScheme<BBMgr_QualcommMPF_21>)

#pragma once

#include <string_view>

#include "bbm/skip/SkipWithOwnPages.h"

// Fills the first good block with a list of the bad ones, and skips the image in behind it. The list is the
// last logical block. With a "device blocks offset" of k there is no list, and k + 1 good blocks stay free.
class SkipWithListBlock : public SkipWithOwnPages {
 public:
  using SkipWithOwnPages::BlockNumTranslate;
  using SkipWithOwnPages::SkipWithOwnPages;

  // Raises ERR_GENERAL when the offset leaves no block for the image.
  void Initialize() override;
  PerDut<uint32_t> BlockNumTranslate(uint32_t logical) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override;

 protected:
  struct ListFormat {
    std::string_view tag;
    uint32_t count_bytes = 1;
  };

  virtual ListFormat Layout() const = 0;
  // What the list says for a bad block.
  virtual uint32_t Entry(uint32_t blk) const { return blk; }

  uint32_t FirstWordOf(uint32_t blk) const { return blk * m_page_size * m_pages_per_block; }
  // The most image blocks that the device takes.
  uint32_t Capacity() const { return m_dev_blocks - m_BlocksOffset - m_max_bad_blocks; }

 private:
  static constexpr char m_spec_func_offset[] = "device blocks offset";

  bool IsListBlock(uint32_t blk) { return m_BlocksOffset == 0 && blk == NumBlocksProgGet() - 1; }
  bool IsOwnPage(uint32_t blk, uint32_t) override { return IsListBlock(blk); }
  void ComposePage(Bytes out, Dut dut, uint32_t page) override;
  uint32_t EntriesAt() const;

  uint32_t m_BlocksOffset = 0;
};

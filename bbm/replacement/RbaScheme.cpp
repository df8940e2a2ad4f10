#include "bbm/replacement/RbaScheme.h"

void RbaScheme::Initialize() {
  m_max_bad_blocks = 0;
  BadBlockMgr::Initialize();
}

bool RbaScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  for (const Dut dut : kAllDuts) stop |= BMPBufferGenerate(dut);
  return stop;
}

void RbaScheme::ReadLayout() {
  ReadRba(Missing::kIsZero);
  ReadUba(Missing::kIsZero);
  CheckLayout(m_image_blocks, m_dev_blocks);
  m_usUserBlkAmount = UserBlockCount(m_image_blocks);
}

void RbaScheme::RequirePageSize(uint32_t main_bytes, uint32_t spare_bytes, Where where) const {
  if (m_mainarea_sz_bytes >= main_bytes && m_spare_sz_bytes >= spare_bytes) return;
  Raise(ERR_GENERAL, Format("The scheme needs pages of at least %d + %d bytes", main_bytes, spare_bytes),
        where);
}

void RbaScheme::RequirePagesPerBlock(uint32_t pages, Where where) const {
  if (m_pages_per_block >= pages) return;
  Raise(ERR_GENERAL, Format("The scheme needs blocks of at least %d pages", pages), where);
}

void RbaScheme::LimitUserData(uint32_t blocks) const {
  PostMaxUserDataSize(ImageOffset(blocks));
  UserDataSizeCheck(ImageOffset(blocks));
}

bool RbaScheme::ReplaceFromRba(Dut dut, uint32_t set_aside, uint32_t end) {
  const BadBlockList bad = BadBlocks(dut);
  AssignReplacementsUp(bad, m_usRBAStartNo + set_aside);
  // Counting would not do: a bad block inside the RBA takes a replacement and is none itself.
  const uint32_t replaced = bad.CountIn(0, end);
  if (replaced == 0 || IsInRba(bad[replaced - 1].repl_blk)) return false;
  return FailReserveTooSmall(dut, bad.Count());
}

PerDut<uint32_t> RbaScheme::Replaced(uint32_t block) {
  return ForEachDut([&](Dut dut) { return BadBlocks(dut).Replacement(block); });
}

uint32_t RbaScheme::SkipWithin(Dut dut, uint32_t block, uint32_t start, uint32_t end) {
  const uint32_t phys = BadBlocks(dut).Skip(block, start);
  return phys < end ? phys : kNoBlock;
}

// The one-time-programmable area. The host sees each of its items as one more sector of the image.
#include "algorithm/StdNandWalk.h"

namespace {

constexpr uint32_t kSettleMS = 5;
constexpr uint32_t kFirstReadWaitUS = 50'000;
constexpr uint32_t kMaxSectorGroups = 0x0FFFFFFF;

}  // namespace

// What the four operations differ in, apart from their data.
struct StdNand::OtpAccess {
  const ImagePageInfo* chunk = nullptr;  // null: items of any sector
  const char* name = nullptr;            // for the debug console
  bool ignore_selection = false;
  NAND_COMMAND_E command = READ_MAIN_ARRAY;
  uint32_t first_wait_us = 0;
};

StdNand::Sector StdNand::SectorOf(uint32_t number) const {
  if (m_pDevSectors != nullptr) {
    if (number >= m_NumSectorEntries) {
      Raise(ERR_BLOCK_MAP, Format("Sector %d is not in the sector table", number));
    }
    const DEVSECTORS& sector = m_pDevSectors[number];
    return {sector.firstWord, sector.lastWord - sector.firstWord + 1};
  }
  for (uint32_t i = 0; m_pDevSectorGroups != nullptr && i < kMaxSectorGroups; ++i) {
    const DEVSECTORGROUPS& group = m_pDevSectorGroups[i];
    if (group.numSectors == 0 || group.sectorWords == 0) break;
    if (number < group.numSectors) {
      const uint64_t start = uint64_t{group.startHigh} << 32 | group.startLow;
      return {start + uint64_t{number} * group.sectorWords, group.sectorWords};
    }
    number -= group.numSectors;
  }
  return {};
}

Bytes StdNand::OtpItemData(const NAND_OTP_Item& item, const ImagePageInfo& info) const {
  const Sector sector = SectorOf(item.sector);
  const uint64_t offset = (sector.start - SectorOf(info.firstBlock).start) * WordBytes();
  const uint64_t size = uint64_t{sector.words} * WordBytes();
  const Bytes chunk = info.Bytes();
  if (offset > chunk.size() || size > chunk.size() - offset) Raise(ERR_BLOCK_MAP);
  return chunk.subspan(offset, size);
}

// Addresses each item that takes part, on each of its dies, and runs data_step(item, address for reports).
template <class DataStep>
OP_RESULT_E StdNand::ForEachOtpItem(const OtpAccess& access, DataStep data_step) {
  const bool programs = access.command == PAGE_PROGRAM;
  uint32_t wait_us = access.first_wait_us;
  for (uint32_t index = 0; index < m_pOTPInfo->numItems; ++index) {
    const NAND_OTP_Item& item = m_pOTPInfo->items[index];
    if (access.chunk != nullptr && item.sector - access.chunk->firstBlock >= access.chunk->numBlocks) {
      continue;
    }
    if (!access.ignore_selection && !IsSelected(item.sector)) continue;
    if (access.name != nullptr) dbgprintf("%s sector #%d\n", access.name, index);

    const BlockPlace place = PlaceOf(item.block);
    const OP_RESULT_E result = ForEachDie(place, [&] {
      if (!EnterOtpArea(std::exchange(wait_us, 0))) {
        return programs ? RESULT_PROGRAM_FAILED : RESULT_READ_FAILED;
      }
      SendAddressed(access.command, place, item.page, item.column);
      if (!programs) SettleOtpItem(OTP_SEND_READ_CONFIRM, m_pOTPInfo->readConfirm);
      return data_step(item, DeviceAddrCompute(place.dieblk[0], item.page));
    });
    if (result != RESULT_PASS) return result;
  }
  return RESULT_PASS;
}

bool StdNand::EnterOtpArea(uint32_t wait_us) {
  ChipEnable();
  if (!ResetDie()) return false;
  if (wait_us != 0) m_pFlashProgAPI->WaitUS(wait_us);
  ChipEnable();
  CHECK(m_pOTPInfo->numEntryCommands <= std::size(m_pOTPInfo->entryCommands));
  for (const uint8_t command : std::span(m_pOTPInfo->entryCommands, m_pOTPInfo->numEntryCommands)) {
    m_pNandAPI->CommandWrite(command);
  }
  return true;
}

void StdNand::SettleOtpItem(OTP_FLAG_E flag, uint8_t confirm) {
  if ((m_pOTPInfo->flags & flag) != 0) m_pNandAPI->CommandWrite(confirm);
  ChipEnable();
  m_pFlashProgAPI->WaitMS(kSettleMS);
}

OP_RESULT_E StdNand::BlankCheckOTP() {
  dbgprintf("StdNand::BlankCheckOTP()\n");
  const OP_RESULT_E result =
      ForEachOtpItem({.ignore_selection = m_bForceOTPBlankCheck}, [this](auto& item, uint32_t address) {
        return CheckWordsErased(address + item.column, SectorOf(item.sector).words);
      });
  if (result == RESULT_PASS) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
  return result;
}

OP_RESULT_E StdNand::ProgramOTP(ImagePageInfo& info) {
  const OtpAccess access = {.chunk = &info, .name = "StdNand::ProgramOTP()", .command = PAGE_PROGRAM};
  return ForEachOtpItem(access, [&](auto& item, uint32_t address) {
    ChipEnable();
    m_pNandAPI->DataWriteBuff(WordsOf(OtpItemData(item, info), SectorOf(item.sector).words));
    SettleOtpItem(OTP_SEND_PROGRAM_CONFIRM, m_pOTPInfo->programConfirm);
    const DutMask failed = PollProgramStatus();
    const bool go_on = failed == 0 || MisCompare(PROGRAM, failed, address, PassedStatus());
    return go_on ? RESULT_PASS : RESULT_PROGRAM_FAILED;
  });
}

OP_RESULT_E StdNand::VerifyOTP(ImagePageInfo& info) {
  const OtpAccess access = {.chunk = &info, .name = "StdNand_MT29FOTP::VerifyOTP()"};
  return ForEachOtpItem(access, [&](auto& item, uint32_t address) {
    const BusWords words = WordsOf(OtpItemData(item, info), SectorOf(item.sector).words);
    LoadDefaultCompareMask();
    for (uint32_t word = 0; word < words.size(); ++word) {
      m_pCmpData.Write(words[word]);
      const DutMask failed = m_pNandAPI->ReadCycle();
      if (failed != 0 && !MisCompare(VERIFY, failed, address + item.column + word, words[word])) {
        return RESULT_VERIFY_FAILED;
      }
    }
    return RESULT_PASS;
  });
}

OP_RESULT_E StdNand::ReadOTP(ImagePageInfo& info) {
  const OtpAccess access = {.chunk = &info, .name = "StdNand::ReadOTP()", .first_wait_us = kFirstReadWaitUS};
  return ForEachOtpItem(access, [&](auto& item, uint32_t) {
    ReadWords(OtpItemData(item, info), SectorOf(item.sector).words);
    return RESULT_PASS;
  });
}

// The programmer's host firmware, as the module sees it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "include/FlashProgAPI.h"
#include "sim/Controller.h"
#include "sim/ErasedMemory.h"
#include "sim/Fpga.h"
#include "sim/Job.h"
#include "sim/Journal.h"
#include "sim/MemoryLedger.h"

namespace sim {

// What ExceptionThrow throws.
struct Raised {
  HOST_ERROR_E code;
  std::string file;
  uint32_t line;
  std::string message;  // empty when there was none

  // "error 553 at ..\BBMgr_RBA.cpp:120: RBA area exceeds device size."
  std::string Describe() const;
};

// One call of DUTFailReport.
struct FailureReport {
  AlgorithmTypes::DEV_OP_E op;
  DutMask duts;
  uint32_t block;
  uint32_t page;
  uint16_t expected;

  // "verify, block 42, page 0"
  std::string Describe() const;
};

class HostFirmware final : public FlashProgAPI {
 public:
  // Settings, chunk size, the failure policy and the faults are read from `job` whenever they are needed.
  HostFirmware(const Job& job, const Records& records, Controller& controller, Fpga& fpga, Journal& journal);

  // ---- Running a job ----

  // Puts other devices into the sockets and switches those on. All failures are forgotten.
  void Insert(const Sockets& sockets);
  // Writes the job's image into the host's memory afresh.
  void LoadImage();
  void SetOperation(HOST_OP_E operation) { m_operation = operation; }
  // Single-socket mode for `socket`, or with none gang mode for all. Failed sockets stay off.
  void SetReadSocket(std::optional<uint32_t> socket);
  // The chunk that starts at a block of `memory`, which is laid out as the image is. Empty past the end.
  ImagePageInfo Chunk(Bytes memory, uint32_t first_block) const;

  // ---- What has happened ----

  Bytes image() const { return m_image.bytes(); }
  const std::vector<FailureReport>& reports() const { return m_reports; }
  // The reports that name a socket; the first is the one that failed it.
  std::vector<FailureReport> ReportsOn(uint32_t socket) const;
  bool HasFailed(uint32_t socket) const { return HasDut(m_failed, DutOf(socket)); }
  bool IsSelected(uint32_t block, BLOCK_LIST_E list = BLOCK_LIST_PROGRAM) const;
  // The names that the module has asked for, whether they exist or not.
  const std::set<std::string, std::less<>>& settings_asked() const { return m_settings_asked; }
  const MemoryLedger& memory() const { return m_memory; }
  uint32_t buffer_requests() const { return m_buffer_requests; }
  uint32_t stop_checks() const { return m_stop_checks; }

  // ---- FlashProgAPI ----

  int Supply1Set(uint16_t level, bool apply) override { return SupplySet(1, level, apply); }
  int Supply2Set(uint16_t level, bool apply) override { return SupplySet(2, level, apply); }
  int Supply3Set(uint16_t level, bool apply) override { return SupplySet(3, level, apply); }
  void PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint32_t, uint32_t) override;
  void PinModeSet(PIN_NAME_E pin, PIN_MODE_E mode, PIN_LEVEL_E idle) override;
  void PinGroupSet(uint32_t group) override { m_journal.Trace("PinGroupSet %u", group); }
  bool PinAvailChk(PIN_NAME_E pin) override;
  void AccessTimingSet(uint32_t timing) override { m_journal.Trace("AccessTimingSet %u", timing); }
  void WaitUS(uint32_t microseconds) override;
  void WaitMS(uint32_t milliseconds) override;

  platform::Address RegAddrGet(uint32_t index) override { return Fpga::kBase + Fpga::RegisterOffset(index); }
  platform::Address DevBaseAddrGet() override { return GangSktBaseAddrGet(); }
  platform::Address GangSktBaseAddrGet() override { return Fpga::kBase + Fpga::kGangPort; }
  platform::Address SingleSktBaseAddrGet() override { return Fpga::kBase + Fpga::kSingleSocketPort; }
  platform::Address CmpDataAddrGet() override { return Fpga::kBase + Fpga::kCompareData; }
  platform::Address CmpMaskAddrGet() override { return Fpga::kBase + Fpga::kCompareMask; }

  bool SFValueGet(const char* name, uint32_t* value) override;
  bool SFStringGet(const char* name, char** text) override;
  const char* ParamStrGet(uint32_t index) override;
  uint32_t ByteSwapGet(uint32_t) override { return m_job.byte_swap ? 1 : 0; }
  const uint32_t* CurOpGet() override;
  uint32_t SysEvtChk() override;

  void* HostBufGet(uint32_t bytes) override;
  void HostBufFree(void* buffer) override;

  uint32_t ImageBufGet(uint32_t offset, void** buffer, uint32_t length) override;
  void ImageBufBaseGet(void** base) override;
  void ImageChunkSelect(uint32_t offset) override;
  void ImageChunkGet(ImagePageInfo* info) override;

  bool BlockSelGet(BLOCK_LIST_E list, uint32_t block) override { return IsSelected(block, list); }
  void BlockSelSet(BLOCK_LIST_E list, uint32_t block, bool selected) override;
  void BlockSelCommit() override {}

  void SocketStateSet(SKT_STATE_E state, uint32_t socket) override;
  SKT_STATE_E SocketStateGet(uint32_t socket) override;
  void BBScanModeSet(uint32_t mode) override { m_journal.Trace("BBScanModeSet %u", mode); }
  void DevPowerStateSet(uint32_t state) override { m_journal.Trace("DevPowerStateSet %u", state); }

  bool DUTFailReport(AlgorithmTypes::DEV_OP_E op, DutMask duts, uint32_t address, uint16_t expected) override;
  void EvtLogPost(const char* line) override;
  void ExceptionThrow(HOST_ERROR_E code, uint16_t line, const char* file, const char* message) override;

 private:
  int SupplySet(uint32_t supply, uint16_t level, bool apply);
  const SettingValue* FindSetting(const char* name);
  DutMask DutIn(uint32_t socket);
  void SwitchOnOnly(uint32_t duts);

  const Job& m_job;
  const Records& m_records;
  Controller& m_controller;
  Fpga& m_fpga;
  Journal& m_journal;

  std::array<uint16_t, 3> m_supply_levels = {};
  HOST_OP_E m_operation = HOST_OP_PROGRAM;
  uint32_t m_operation_record = 0;
  std::set<std::string, std::less<>> m_settings_asked;
  uint32_t m_stop_checks = 0;

  MemoryLedger m_memory;
  uint32_t m_buffer_requests = 0;
  ErasedMemory m_image;
  std::string m_image_size_text;
  std::optional<ErasedMemory> m_work_buffer;
  uint32_t m_next_chunk_block = 0;

  std::map<std::pair<BLOCK_LIST_E, uint32_t>, bool> m_selection_changes;

  DutMask m_present = 0;
  DutMask m_failed = 0;
  DutMask m_reachable = kAllDutsMask;  // one DUT in single-socket mode
  std::vector<FailureReport> m_reports;
};

}  // namespace sim

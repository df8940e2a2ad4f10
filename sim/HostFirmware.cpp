/*
 * Plays the programmer's side of the API on top of the simulated FPGA, controller and memory.
 * Calls about supplies, pins and sockets are turned into FPGA state, while settings, faults and
 * the failure policy come from the job. The image lies in one erased buffer, which is either
 * copied out by offset or handed out chunk by chunk through a cursor. Which sockets are on follows
 * from the present, failed and reachable masks, and SwitchOnOnly applies all three whenever the
 * selection changes. Insert starts a new set of devices with no failures.
 */
#include "sim/HostFirmware.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace sim {
namespace {

constexpr size_t kHostMemoryBytes = 256 << 20;
constexpr size_t kHostBlockOverhead = 8;
constexpr uint32_t kWorkBufferBlocks = 256;
constexpr size_t kLongestSettingText = 256;
constexpr uint32_t kPagesInAnAddress = 4096;

// Removes a single line feed, so a text that ends in two keeps one.
std::string WithoutLineFeed(std::string text) {
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

const char* NameOf(AlgorithmTypes::DEV_OP_E op) {
  switch (op) {
    case AlgorithmTypes::ID_CHECK: return "id-check";
    case AlgorithmTypes::BLANK_CHECK: return "blank-check";
    case AlgorithmTypes::ERASE: return "erase";
    case AlgorithmTypes::PROGRAM: return "program";
    case AlgorithmTypes::VERIFY: return "verify";
    case AlgorithmTypes::READ: return "read";
    case AlgorithmTypes::BB_CHECK: return "bad-block-check";
  }
  return "unknown operation";
}

}  // namespace

std::string Raised::Describe() const {
  const std::string place = Print("error %u at %s:%u", code, file.c_str(), line);
  return message.empty() ? place : place + ": " + WithoutLineFeed(message);
}

std::string FailureReport::Describe() const {
  return Print("%s, block %u, page %u", NameOf(op), block, page);
}

HostFirmware::HostFirmware(const Job& job, const Records& records, Controller& controller, Fpga& fpga,
                           Journal& journal)
    : m_job(job),
      m_records(records),
      m_controller(controller),
      m_fpga(fpga),
      m_journal(journal),
      m_memory(kHostMemoryBytes, kHostBlockOverhead),
      m_image(uint64_t{job.device.HostBlocks()} * job.device.BlockBytes()) {
  // Set once here; later changes to the DUT selection replace only their own fields and leave this
  // bit alone.
  m_fpga.ReplaceBits(fpga::kDutSelect, fpga::kByteSwap, job.byte_swap ? fpga::kByteSwap : 0);
  LoadImage();
}

// ---- Supplies, pins and time ----

int HostFirmware::SupplySet(uint32_t supply, uint16_t level, bool apply) {
  m_journal.Trace("Supply%uSet %u %d", supply, level, apply);
  // Supplies count from 1. A level set without apply is kept and counts at the next call that
  // applies.
  m_supply_levels[supply - 1] = level;
  // The FPGA knows only on and off: power stays on while at least one of the three levels is not
  // 0.
  if (apply) m_fpga.SetPower(std::ranges::max(m_supply_levels) != 0);
  return 0;
}

void HostFirmware::PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint32_t, uint32_t) {
  m_journal.Trace("PinLevelSet %u %u", pin, level);
  m_fpga.SetPin(pin, level);
}

void HostFirmware::PinModeSet(PIN_NAME_E pin, PIN_MODE_E mode, PIN_LEVEL_E idle) {
  m_journal.Trace("PinModeSet %u %u %u", pin, mode, idle);
  // The idle level is driven at once; the mode itself is only traced.
  m_fpga.SetPin(pin, idle);
}

bool HostFirmware::PinAvailChk(PIN_NAME_E pin) {
  return std::ranges::count(m_records.pins, uint32_t{pin}, &DEVPINS::function) != 0;
}

void HostFirmware::WaitUS(uint32_t microseconds) {
  m_journal.Trace("WaitUS %u", microseconds);
  m_controller.Wait(microseconds);
}

void HostFirmware::WaitMS(uint32_t milliseconds) {
  m_journal.Trace("WaitMS %u", milliseconds);
  // Widened first, because 5,000,000 ms is 5,000,000,000 us, more than 32 bits hold.
  m_controller.Wait(uint64_t{milliseconds} * 1000);
}

// ---- The job ----

const SettingValue* HostFirmware::FindSetting(const char* name) {
  // Noted before the lookup, so that names the job lacks are listed too.
  if (!m_settings_asked.contains(name)) m_settings_asked.emplace(name);
  const auto found = m_job.settings.find(name);
  return found != m_job.settings.end() ? &found->second : nullptr;
}

bool HostFirmware::SFValueGet(const char* name, uint32_t* value) {
  // get_if gives null both for a missing setting and for one of another type. Either way the
  // caller's value is left as it was.
  const uint32_t* const setting = std::get_if<uint32_t>(FindSetting(name));
  if (setting != nullptr) *value = *setting;
  return setting != nullptr;
}

bool HostFirmware::SFStringGet(const char* name, char** text) {
  const std::string* const setting = std::get_if<std::string>(FindSetting(name));
  // Copies at most 256 characters and puts the terminator after them, so the caller's buffer needs
  // room for 257.
  if (setting != nullptr) (*text)[setting->copy(*text, kLongestSettingText)] = '\0';
  return setting != nullptr;
}

const char* HostFirmware::ParamStrGet(uint32_t index) {
  return index == PARAM_STR_IMAGE_SIZE ? m_image_size_text.c_str() : "";
}

const uint32_t* HostFirmware::CurOpGet() {
  // The job's own operation takes precedence over SetOperation. The caller gets a pointer to this
  // member, which the next call refreshes.
  m_operation_record = m_job.operation.value_or(m_operation);
  return &m_operation_record;
}

uint32_t HostFirmware::SysEvtChk() {
  ++m_stop_checks;
  // With stop_from_check at 3, the first two checks return 0 and the third and later ones return
  // 1. At 0 it never stops.
  return m_job.stop_from_check != 0 && m_stop_checks >= m_job.stop_from_check ? 1 : 0;
}

// A change made through BlockSelSet wins. Without one, a block is selected unless the list is the
// program list and the job deselects it.
bool HostFirmware::IsSelected(uint32_t block, BLOCK_LIST_E list) const {
  const auto change = m_selection_changes.find({list, block});
  if (change != m_selection_changes.end()) return change->second;
  return list != BLOCK_LIST_PROGRAM || !m_job.Deselects(block);
}

void HostFirmware::BlockSelSet(BLOCK_LIST_E list, uint32_t block, bool selected) {
  m_selection_changes[{list, block}] = selected;
}

// ---- Memory and the image ----

void* HostFirmware::HostBufGet(uint32_t bytes) {
  // Requests count from 1 and only the one with the chosen number fails: at 2, the first and third
  // still reach the ledger.
  return ++m_buffer_requests == m_job.refuse_host_buffer ? nullptr : m_memory.Take(bytes);
}

void HostFirmware::HostBufFree(void* buffer) {
  if (!m_memory.GiveBack(buffer)) m_journal.Complain("HostBufFree of something that is no host buffer");
}

void HostFirmware::LoadImage() {
  // Erasing first leaves 0xFF wherever the job's image writes nothing, even after an earlier load.
  m_image.Erase();
  m_job.WriteImage(image());
  m_image_size_text = std::to_string(m_job.ImageFileBytes());
}

uint32_t HostFirmware::ImageBufGet(uint32_t offset, void** buffer, uint32_t length) {
  if (offset >= image().size() || length == 0 || m_job.withhold_image) return 0;
  // A request that runs past the end is cut short: 100 bytes asked for 40 before the end deliver
  // 40.
  const size_t delivered = std::min<size_t>(length, image().size() - offset);
  std::memmove(*buffer, &image()[offset], delivered);
  return static_cast<uint32_t>(delivered);
}

void HostFirmware::ImageBufBaseGet(void** base) {
  // Created on first use and then kept, so later calls return the same address with its contents
  // intact.
  if (!m_work_buffer) m_work_buffer.emplace(uint64_t{kWorkBufferBlocks} * m_job.device.BlockBytes());
  *base = m_work_buffer->bytes().data();
}

ImagePageInfo HostFirmware::Chunk(Bytes memory, uint32_t first_block) const {
  const uint32_t blocks = m_job.device.HostBlocks();
  const uint32_t block_bytes = m_job.device.BlockBytes();
  ImagePageInfo chunk;
  chunk.firstBlock = std::min(first_block, blocks);
  // With 1024 blocks and chunks of 64, a chunk from block 1000 has 24 blocks. From 1024 on it has
  // none, and the buffer pointers are not set.
  chunk.numBlocks = std::min(m_job.chunk_blocks, blocks - chunk.firstBlock);
  chunk.imageOffset = chunk.firstBlock * block_bytes;
  chunk.hostHalf22 = m_job.host_half_22;
  if (chunk.numBlocks != 0) {
    chunk.pBuffer = &memory[chunk.imageOffset];
    // Points at the last byte of the chunk, not one past it.
    chunk.pBufferEnd = chunk.pBuffer + (chunk.numBlocks * block_bytes - 1);
  }
  return chunk;
}

void HostFirmware::ImageChunkSelect(uint32_t offset) {
  const uint32_t block = offset / m_job.device.BlockBytes();
  // Rounds down to the start of a chunk: in chunks of 64, block 70 selects 64. An offset past the
  // image stays there, so the next chunk is empty.
  m_next_chunk_block = offset < image().size() ? block - block % m_job.chunk_blocks : block;
}

void HostFirmware::ImageChunkGet(ImagePageInfo* info) {
  *info = Chunk(image(), m_next_chunk_block);
  // Moves on by what was delivered. At the end that is 0, so further calls keep returning empty
  // chunks.
  m_next_chunk_block += info->numBlocks;
}

// ---- Sockets ----

void HostFirmware::Insert(const Sockets& sockets) {
  m_fpga.Insert(sockets);
  // The masks must be up to date before SwitchOnOnly, which filters by them. The reachable mask is
  // kept, so single-socket mode outlasts a change of devices.
  m_present = m_failed = 0;
  for (const auto& entry : sockets) m_present |= DutIn(entry.first);
  m_reports.clear();
  SwitchOnOnly(m_present);
}

void HostFirmware::SetReadSocket(std::optional<uint32_t> socket) {
  m_reachable = socket ? DutIn(*socket) : kAllDutsMask;
  m_fpga.ReplaceBits(fpga::kMode, fpga::kSingleSocket, socket ? fpga::kSingleSocket : 0);
  m_fpga.ReplaceBits(fpga::kDutSelect, fpga::kReadDutField,
                     socket ? DutOf(*socket) << fpga::kReadDutShift : 0);
  // Switches on every present, reachable socket that has not failed, including those that
  // SocketStateSet had turned off.
  SwitchOnOnly(m_reachable);
}

// Sockets count from 1. A bad number is journaled and gives an empty mask, so callers select
// nothing.
DutMask HostFirmware::DutIn(uint32_t socket) {
  if (socket >= 1 && socket <= kAllDuts.size()) return DutBit(DutOf(socket));
  m_journal.Complain("there is no socket %u", socket);
  return 0;
}

void HostFirmware::SwitchOnOnly(uint32_t duts) {
  // Whatever the caller asks for, an empty, failed or unreachable socket stays off.
  const uint32_t active = duts & m_present & m_reachable & ~uint32_t{m_failed};
  m_fpga.ReplaceBits(fpga::kDutSelect, fpga::kActiveDutsField, active << fpga::kActiveDutsShift);
}

void HostFirmware::SocketStateSet(SKT_STATE_E state, uint32_t socket) {
  m_journal.Trace("SocketStateSet %u %u", state, socket);
  const uint32_t dut = DutIn(socket);
  SwitchOnOnly(state == SKT_STATE_ACTIVE ? m_fpga.ActiveDuts() | dut : m_fpga.ActiveDuts() & ~dut);
}

SKT_STATE_E HostFirmware::SocketStateGet(uint32_t socket) {
  return (m_fpga.ActiveDuts() & DutIn(socket)) != 0 ? SKT_STATE_ACTIVE : SKT_STATE_OFF;
}

// ---- Reports ----

bool HostFirmware::DUTFailReport(AlgorithmTypes::DEV_OP_E op, DutMask duts, uint32_t address,
                                 uint16_t expected) {
  duts &= kAllDutsMask;
  // The address counts pages, 4096 to a block: 172033 is block 42, page 1. The report is kept even
  // if it fails no further socket.
  m_reports.push_back({op, duts, address / kPagesInAnAddress, address % kPagesInAnAddress, expected});
  const DutMask newly_failed = duts & m_present & ~m_failed;
  // Sockets that are empty or have failed before do not count again, so such a report returns true
  // even under stop_on_failure.
  if (newly_failed == 0) return true;
  m_failed |= newly_failed;
  // m_failed already holds the new failures, so passing the current selection turns just those
  // sockets off.
  SwitchOnOnly(m_fpga.ActiveDuts());
  // False once the job stops on failures or no present socket is left working.
  return !m_job.stop_on_failure && m_failed != m_present;
}

std::vector<FailureReport> HostFirmware::ReportsOn(uint32_t socket) const {
  std::vector<FailureReport> reports;
  std::ranges::copy_if(m_reports, std::back_inserter(reports),
                       [&](const FailureReport& report) { return HasDut(report.duts, DutOf(socket)); });
  return reports;
}

void HostFirmware::EvtLogPost(const char* line) { m_journal.event_log.push_back(WithoutLineFeed(line)); }

void HostFirmware::ExceptionThrow(HOST_ERROR_E code, uint16_t line, const char* file, const char* message) {
  // Null texts become empty strings, since a std::string must not be built from a null pointer.
  throw Raised{code, file != nullptr ? file : "", line, message != nullptr ? message : ""};
}

}  // namespace sim

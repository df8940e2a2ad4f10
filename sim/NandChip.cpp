/*
 * Derives a chip's bus behaviour from its device records, and keeps the cells, one-time pages and
 * history of a socket's chip. The dies decode bus cycles and call Sense, Program, Erase and
 * ProgramOtp here, where the socket's faults are applied before the cells are touched. Attempts to
 * erase or program the main array enter the history even when a fault makes them fail.
 */
#include "sim/NandChip.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace sim {
namespace {

constexpr uint16_t kUsualReadyBit = 0x40;

// Shifts the field down to bit 0: options 0x50 with field 0x70 give 5.
uint32_t FieldOf(uint32_t options, uint32_t field) { return (options & field) >> std::countr_zero(field); }

template <class T>
bool Contains(const std::vector<T>& items, const T& item) {
  return std::ranges::find(items, item) != items.end();
}

bool IsAll(ConstBytes bytes, uint8_t value) {
  return std::ranges::all_of(bytes, [&](uint8_t byte) { return byte == value; });
}

std::vector<NandDieInfo> DiesOf(const Records& records) {
  const DeviceDefinition& definition = records.definition;
  if (definition.dies == nullptr) {
    const PIN_NAME_E pin = definition.params != nullptr ? definition.params->pinCE : PIN_CE;
    // Without a die table, one die covers the whole device.
    return {{records.parms.DeviceID, pin, 0, records.Chip().devBlocks - 1}};
  }
  std::vector<NandDieInfo> dies;
  // The field counts the dies beyond the first, so 1 means two table entries.
  const uint32_t count = FieldOf(records.parms.LayoutOptions, LAYOUT_EXTRA_DIES_FIELD) + 1;
  for (const NandDieInfo& die : std::span(definition.dies, count)) {
    // Joins neighbours in the table: blocks 0 to 2047 and 2048 to 4095 on one pin become 0 to
    // 4095, under the first entry's device ID.
    if (!dies.empty() && dies.back().pinCE == die.pinCE) {
      dies.back().lastBlock = die.lastBlock;
    } else {
      dies.push_back(die);
    }
  }
  return dies;
}

}  // namespace

ChipType::ChipType(const Records& records)
    : Geometry{records.Chip().devBlocks, records.Chip().pagesPerBlock, records.Chip().mainWords,
               records.Chip().spareWords, records.parms.DataWidth},
      maker_id(records.parms.MakerID),
      dies(DiesOf(records)) {
  const uint32_t style = records.Chip().aleStyle;
  const uint32_t bus = records.parms.BusOptions;
  // Styles 0 and 1 take one column cycle, higher ones two. Styles 0, 2 and 4 take two row cycles,
  // the others three; style 3 thus has a five-cycle address.
  column_cycles = style <= 1 ? 1 : 2;
  row_cycles = style == 0 || style == 2 || style == 4 ? 2 : 3;
  two_cycle_read = (bus & (BUS_TWO_CYCLE_READ | BUS_TWO_CYCLE_READ_STRICT)) != 0;
  ready_bit = kUsualReadyBit;
  // The field holds a bit number, so 5 gives the mask 0x20.
  if (bus & BUS_READY_BIT_GIVEN) ready_bit = static_cast<uint16_t>(1 << FieldOf(bus, BUS_READY_BIT_FIELD));
  dies_count_from_zero = (records.parms.LayoutOptions & SUBTRACT_STARTBLK) != 0;
  if (records.definition.otp != nullptr) otp = *records.definition.otp;
}

NandChip::NandChip(const ChipType& type, uint32_t socket_number, const Socket& socket, Journal& journal)
    : m_type(type),
      m_socket_number(socket_number),
      m_socket(socket),
      m_journal(journal),
      m_array(socket.contents ? *socket.contents : NandArray(type)) {
  // Marking rewrites the whole block, so presets come afterwards or those in a bad block would be
  // lost.
  for (const uint32_t block : socket.bad_blocks) m_array.MarkBad(block);
  for (const Preset& preset : socket.presets) m_array.Store(preset.at, preset.offset, preset.bytes);
  for (const NandDieInfo& die : m_type.dies) m_dies.emplace_back(*this, die);
}

ConstBytes NandChip::OtpPage(PageAddress at) const {
  const auto found = m_otp_pages.find(at);
  return found != m_otp_pages.end() ? ConstBytes(found->second) : m_array.ErasedPage();
}

void NandChip::Complain(const std::string& text) {
  m_journal.Complain("socket %u: %s", m_socket_number, text.c_str());
}

void NandChip::Sense(PageAddress at, Bytes page) {
  ++m_history.pages_read;
  std::memcpy(page.data(), m_array.Page(at).data(), page.size());
  for (const BitFlip& flip : m_socket.flip_bits) {
    // Only the copy is altered, the cells keep their value. Flips of one byte add up: masks 0x01
    // and 0x03 leave 0x02.
    if (flip.at == at && flip.byte < page.size()) page[flip.byte] ^= flip.mask;
  }
}

bool NandChip::Program(PageAddress at, ConstBytes page) {
  m_history.programmed.push_back(at);
  if (Contains(m_socket.fail_program, at)) return false;
  // Must run before the cells change, as it asks whether the page is still erased.
  JudgeProgram(at, page);
  m_array.Program(at, page);
  return true;
}

void NandChip::JudgeProgram(PageAddress at, ConstBytes page) {
  if (Contains(m_socket.bad_blocks, at.block)) {
    const ConstBytes main = page.first(m_type.MainBytes());
    if (!IsAll(main, kErased) && !IsAll(main, 0)) m_history.data_in_bad_blocks.push_back(at);
  } else if (!m_array.IsErased(at) && !IsAll(page, kErased)) {
    m_history.written_twice.push_back(at);
  }
}

bool NandChip::Erase(uint32_t block) {
  m_history.erased.push_back(block);
  if (Contains(m_socket.fail_erase, block)) return false;
  m_array.Erase(block);
  return true;
}

bool NandChip::ProgramOtp(PageAddress at, ConstBytes page) {
  if (Contains(m_socket.fail_program, at)) return false;
  // The first program of a page creates it erased; later ones find the existing cells and clear
  // further bits in them.
  std::vector<uint8_t>& cells = m_otp_pages.try_emplace(at, page.size(), kErased).first->second;
  std::ranges::transform(cells, page, cells.begin(), std::bit_and<uint8_t>());
  return true;
}

}  // namespace sim

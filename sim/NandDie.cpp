/*
 * Decodes the command, address and data cycles of one die and carries out its reads, programs,
 * erases and resets through the chip. A command opens a sequence, address cycles fill it, and a
 * confirm, the last address cycle or the next command sets it off. Data moves through the page
 * register at m_column, which reads and programs share. After a change of output, sequence or busy
 * state, OpenDataPaths must set the limits m_read_end and m_write_end anew, as the data methods
 * check only these before touching the register.
 */
#include "sim/NandDie.h"

#include <algorithm>
#include <cstring>

#include "sim/NandChip.h"

namespace sim {

NandDie::NandDie(NandChip& chip, const NandDieInfo& info)
    : m_wide(chip.type().width == 16),
      m_register(chip.type().PageBytes(), kErased),
      m_chip(chip),
      m_info(info) {}

void NandDie::PowerUp() {
  m_sequence = Sequence::kNone;
  m_output = Output::kNothing;
  // A column at the end of the register means that there is no page output to resume, which
  // TakeOtpEntry tests.
  m_column = static_cast<uint32_t>(m_register.size());
  m_otp_entry_count = m_busy_polls = 0;
  m_in_otp = m_hung = m_failed = false;
  OpenDataPaths();
}

void NandDie::FinishOperation() {
  // Ends the wait without status reads. A hung die stays hung, and OpenDataPaths keeps its page
  // output closed.
  m_busy_polls = 0;
  OpenDataPaths();
}

// ---- Commands ----

void NandDie::Command(uint8_t code) {
  // A hung die ignores even a reset; only PowerUp brings it back.
  if (m_hung) {
    m_output = code == nand::kStatus ? Output::kStatus : Output::kNothing;
    return;
  }
  if (m_busy_polls != 0 && code != nand::kStatus && code != nand::kReset) {
    m_chip.Complain(Print("command 0x%02X while busy", code));
  }
  // The order matters: a code may be the awaited confirm, part of the OTP entry or a new command.
  // LeaveSequence runs before the last two because it may still have to start a program.
  if (!TakeConfirm(code)) {
    LeaveSequence(code);
    if (!TakeOtpEntry(code)) Begin(code);
  }
  OpenDataPaths();
}

// The command that sets off the sequence under way; none if it needs none.
std::optional<uint8_t> NandDie::ConfirmCode() const {
  const ChipType& type = m_chip.type();
  const auto only_if = [](bool needed, uint8_t code) { return needed ? std::optional(code) : std::nullopt; };
  switch (m_sequence) {
    case Sequence::kRead:
      // Reading `otp` is valid here, because TakeOtpEntry sets m_in_otp only when the type has
      // one.
      if (m_in_otp) return only_if(type.otp->flags & OTP_SEND_READ_CONFIRM, type.otp->readConfirm);
      return only_if(type.two_cycle_read, nand::kReadConfirm);
    case Sequence::kProgram:
      if (m_in_otp) return only_if(type.otp->flags & OTP_SEND_PROGRAM_CONFIRM, type.otp->programConfirm);
      return nand::kProgramConfirm;
    case Sequence::kErase: return nand::kEraseConfirm;
    default: return std::nullopt;
  }
}

bool NandDie::TakeConfirm(uint8_t code) {
  // Without a full address a confirm is not taken, and LeaveSequence then complains about the
  // missing cycles.
  if (!HasAddress() || ConfirmCode() != code) return false;
  if (m_sequence == Sequence::kRead) StartRead();
  if (m_sequence == Sequence::kProgram) StartProgram();
  if (m_sequence == Sequence::kErase) StartErase();
  return true;
}

// A read, and a program that has no data yet, may be given up; a reset ends anything.
void NandDie::LeaveSequence(uint8_t code) {
  const bool programming = m_sequence == Sequence::kProgram && HasAddress();
  // An OTP program that has no confirm code shows its end only by the next command, so it is
  // carried out now, before that command is handled.
  if (programming && !ConfirmCode()) {
    StartProgram();
  } else if (m_sequence != Sequence::kNone && code != nand::kReset) {
    // A read command without an address merely turns page output back on, so leaving it is no
    // mistake.
    const bool only_resumed = m_sequence == Sequence::kRead && m_address_count == 0;
    if (!HasAddress() && !only_resumed) {
      m_chip.Complain(
          Print("command 0x%02X after %u of %u address cycles", code, m_address_count, AddressCycles()));
    } else if (m_sequence == Sequence::kErase || (programming && m_column != AddressedColumn())) {
      // For a program this means that data has gone in, since the column has moved from where the
      // address put it.
      m_chip.Complain(Print("command 0x%02X in place of a confirm", code));
    }
  }
  m_sequence = Sequence::kNone;
  m_address_count = 0;
}

bool NandDie::TakeOtpEntry(uint8_t code) {
  const std::optional<NAND_OTP_Info>& otp = m_chip.type().otp;
  // 30h with the column still inside the page continues its output, even if the OTP entry uses the
  // same code.
  const bool resumes_page = code == nand::kReadConfirm && m_column < m_register.size();
  // The entry codes must follow one another; another command sets the count back to 0. The test of
  // m_in_otp comes before the array access, as the count has reached the number of codes when the
  // mode is first entered.
  if (!otp || m_in_otp || resumes_page || otp->numEntryCommands == 0 ||
      otp->entryCommands[m_otp_entry_count] != code) {
    m_otp_entry_count = 0;
    return false;
  }
  m_in_otp = ++m_otp_entry_count == otp->numEntryCommands;
  return true;
}

void NandDie::Begin(uint8_t code) {
  const bool two_cycle_read = m_chip.type().two_cycle_read;
  m_output = Output::kNothing;
  if (code == nand::kRead || (code == nand::kReadSpare && !two_cycle_read)) {
    m_sequence = Sequence::kRead;
    m_spare_only = code == nand::kReadSpare;
    m_output = Output::kPage;  // where it stood, unless an address follows
  } else if (code == nand::kReadConfirm && two_cycle_read) {
    // Returns to the page data, for example after status reads; the column has stayed where it
    // was.
    m_output = Output::kPage;
  } else if (code == nand::kStatus) {
    m_output = Output::kStatus;
  } else if (code == nand::kProgram) {
    m_sequence = Sequence::kProgram;
    // Otherwise an earlier spare-area read would shift this program's column.
    m_spare_only = false;
    // Bytes that the host does not load stay all ones and so leave their cells unchanged.
    std::ranges::fill(m_register, kErased);
  } else if (code == nand::kErase && !m_in_otp) {
    m_sequence = Sequence::kErase;
  } else if (code == nand::kReadId) {
    m_sequence = Sequence::kReadId;
  } else if (code == nand::kReset) {
    // Also leaves OTP mode. BecomeBusy has to follow, because PowerUp clears the busy count.
    PowerUp();
    BecomeBusy(Hang::kReset, {});
  } else {
    m_chip.Complain(Print("unexpected command 0x%02X", code));
  }
}

// ---- Addresses ----

uint32_t NandDie::AddressCycles() const {
  const ChipType& type = m_chip.type();
  if (m_sequence == Sequence::kReadId) return 1;
  // An erase sends only the row: with two column and three row cycles, a read takes five and an
  // erase three.
  return type.row_cycles + (m_sequence == Sequence::kErase ? 0 : type.column_cycles);
}

void NandDie::Address(uint8_t byte) {
  if (m_hung) return;
  if (m_sequence == Sequence::kNone || HasAddress()) return m_chip.Complain("an address cycle too many");
  // The first address byte closes whatever output a bare read command had reopened.
  m_output = Output::kNothing;
  m_address[m_address_count++] = byte;
  if (HasAddress()) AddressComplete();
  OpenDataPaths();
}

void NandDie::AddressComplete() {
  if (m_sequence == Sequence::kReadId) {
    if (m_address[0] != 0) m_chip.Complain(Print("ID address 0x%02X", m_address[0]));
    m_sequence = Sequence::kNone;
    m_output = Output::kId;
    m_id_bytes_read = 0;
  } else if (m_sequence == Sequence::kProgram) {
    m_column = AddressedColumn();
  } else if (m_sequence == Sequence::kRead && !ConfirmCode()) {
    StartRead();
  }
}

uint32_t NandDie::AddressField(uint32_t first_cycle, uint32_t cycles) const {
  uint32_t value = 0;
  // The lowest byte comes first: cycles 34 and 12 give 0x1234.
  for (uint32_t i = 0; i < cycles; ++i) value |= uint32_t{m_address[first_cycle + i]} << (8 * i);
  return value;
}

uint32_t NandDie::AddressedColumn() const {
  const ChipType& type = m_chip.type();
  // Columns count words, the register bytes. With 256 main words of two bytes, column 4 is byte 8,
  // or byte 520 in a spare-only read.
  return (AddressField(0, type.column_cycles) + (m_spare_only ? type.main_words : 0)) * type.WordBytes();
}

// In the numbering of the whole device. None for a row outside this die.
std::optional<PageAddress> NandDie::AddressedPage() {
  const ChipType& type = m_chip.type();
  const uint32_t row = AddressField(AddressCycles() - type.row_cycles, type.row_cycles);
  // With 64 pages per block, row 130 is page 2 of block 2. If the die counts from zero and begins
  // at block 2048, that is block 2050.
  const uint32_t block = row / type.pages_per_block + (type.dies_count_from_zero ? m_info.firstBlock : 0);
  // The die's limits do not apply in OTP mode, whose pages the chip keeps apart from the array.
  if (m_in_otp || (m_info.firstBlock <= block && block <= m_info.lastBlock && block < type.blocks)) {
    return PageAddress{block, row % type.pages_per_block};
  }
  // After a reset every die is put into read mode at row 0, whether that is its own or not.
  if (row != 0 || m_sequence != Sequence::kRead) m_chip.Complain(Print("row 0x%X is outside the die", row));
  return std::nullopt;
}

// ---- Operations ----

void NandDie::StartRead() {
  const std::optional<PageAddress> at = AddressedPage();
  if (!at) {
    std::ranges::fill(m_register, kErased);
  } else if (m_in_otp) {
    std::ranges::copy(m_chip.OtpPage(*at), m_register.begin());
  } else {
    m_chip.Sense(*at, m_register);
  }
  m_column = AddressedColumn();
  m_output = Output::kPage;
  // Comes last, because it ends the sequence on which the address decoding above depends.
  BecomeBusy(Hang::kRead, at.value_or(PageAddress{}));
}

void NandDie::StartProgram() {
  const std::optional<PageAddress> at = AddressedPage();
  m_failed = !at;
  // Under write protection nothing is stored and no failure is reported; the status merely lacks
  // its writable bit.
  if (at && !m_chip.write_protected()) {
    if (m_in_otp) {
      m_failed = !m_chip.ProgramOtp(*at, m_register);
    } else {
      m_failed = !m_chip.Program(*at, m_register);
    }
  }
  BecomeBusy(Hang::kProgram, at.value_or(PageAddress{}));
}

void NandDie::StartErase() {
  // Must be read while m_sequence is still kErase, or AddressCycles would count column cycles and
  // the row would be taken from the wrong bytes.
  const std::optional<PageAddress> at = AddressedPage();
  m_failed = !at || (!m_chip.write_protected() && !m_chip.Erase(at->block));
  BecomeBusy(Hang::kErase, {at ? at->block : 0, 0});
}

void NandDie::BecomeBusy(Hang::Operation operation, PageAddress at) {
  const std::optional<Hang>& hang = m_chip.socket().stays_busy;
  m_sequence = Sequence::kNone;
  // With busy_polls at 2, two status reads show the chip busy and the third shows it ready.
  m_busy_polls = m_chip.socket().busy_polls;
  m_hung = hang && hang->operation == operation && hang->at == at;
}

// ---- Data ----

void NandDie::OpenDataPaths() {
  const auto size = static_cast<uint32_t>(m_register.size());
  // A limit of 0 closes a path, since no column lies below it.
  m_read_end = m_output == Output::kPage && m_busy_polls == 0 && !m_hung ? size : 0;
  m_write_end = m_sequence == Sequence::kProgram && HasAddress() ? size : 0;
}

// A data cycle outside a program is harmless.
void NandDie::RefuseWrite() {
  if (m_sequence != Sequence::kProgram) return;
  m_chip.Complain(HasAddress() ? "data beyond the end of the page" : "data before the address is complete");
}

uint16_t NandDie::ReadOtherThanPage() {
  if (m_output == Output::kStatus) {
    const uint16_t status = m_chip.write_protected() ? 0 : nand::kStatusWritable;
    if (m_hung) return status;
    if (m_busy_polls == 0) return status | m_chip.type().ready_bit | (m_failed ? nand::kStatusFailed : 0);
    // Needs no OpenDataPaths: while the output is status the page path is closed anyway, and the
    // next command sets it anew.
    --m_busy_polls;
    return status;
  }
  if (m_output == Output::kId) {
    // Gives the maker, then the device ID, where the socket's override goes before the die's own,
    // then zeros.
    const uint32_t index = m_id_bytes_read++;
    if (index == 0) return m_chip.type().maker_id;
    return index == 1 ? m_chip.socket().device_id.value_or(m_info.deviceID) : 0;
  }
  if (m_output == Output::kPage && m_busy_polls != 0 && !m_hung) m_chip.Complain("page data read while busy");
  return nand::kFloatingBus;
}

void NandDie::WriteAll(ConstBytes bytes) {
  // At column 2110 of 2112, four bytes store two, and the rest earn a single complaint.
  const size_t fitting = m_column < m_write_end ? std::min<size_t>(bytes.size(), m_write_end - m_column) : 0;
  if (fitting != 0) std::memcpy(&m_register[m_column], bytes.data(), fitting);
  m_column += static_cast<uint32_t>(fitting);
  if (fitting < bytes.size()) RefuseWrite();
}

bool NandDie::ReadIfEqual(ConstBytes bytes) {
  if (bytes.empty()) return true;
  // Also catches a closed path. On false the column has not moved, so the caller can still read
  // the same bytes another way.
  if (m_column + bytes.size() > m_read_end) return false;
  if (std::memcmp(&m_register[m_column], bytes.data(), bytes.size()) != 0) return false;
  m_column += static_cast<uint32_t>(bytes.size());
  return true;
}

}  // namespace sim

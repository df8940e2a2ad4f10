// One die of a NAND device, at the level of bus cycles. It holds its driver to the protocol: whatever a
// real part would not take becomes a complaint in the journal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "bbm/Bytes.h"
#include "sim/Job.h"

namespace sim {

class NandChip;

namespace nand {

enum Command : uint8_t {
  kRead = 0x00,
  kProgramConfirm = 0x10,
  kReadConfirm = 0x30,
  kReadSpare = 0x50,
  kErase = 0x60,
  kStatus = 0x70,
  kProgram = 0x80,
  kReadId = 0x90,
  kEraseConfirm = 0xD0,
  kReset = 0xFF,
};

inline constexpr uint16_t kStatusFailed = 0x01;
inline constexpr uint16_t kStatusWritable = 0x80;
// What a bus reads that nothing drives.
inline constexpr uint16_t kFloatingBus = 0xFFFF;

}  // namespace nand

class NandDie {
 public:
  NandDie(NandChip& chip, const NandDieInfo& info);

  PIN_NAME_E ChipEnablePin() const { return m_info.pinCE; }
  // The state after power-up: idle, ready and passed.
  void PowerUp();
  // Enough time has gone by for the operation under way.
  void FinishOperation();

  void Command(uint8_t code);
  void Address(uint8_t byte);

  // One data cycle. With `swap`, the bytes of a 16-bit part's page data are exchanged on the way; status
  // and ID never are.
  void Write(uint16_t word, bool swap) {
    const uint32_t column = m_column;
    if (column >= m_write_end) return RefuseWrite();
    uint8_t* const cell = m_register.data() + column;
    if (m_wide) {
      m_column = column + 2;
      cell[swap ? 1 : 0] = static_cast<uint8_t>(word);
      cell[swap ? 0 : 1] = static_cast<uint8_t>(word >> 8);
    } else {
      m_column = column + 1;
      cell[0] = static_cast<uint8_t>(word);
    }
  }

  uint16_t Read(bool swap) {
    const uint32_t column = m_column;
    if (column >= m_read_end) return ReadOtherThanPage();
    const uint8_t* const cell = m_register.data() + column;
    m_column = column + (m_wide ? 2 : 1);
    if (!m_wide) return 0xFF00 | cell[0];
    return static_cast<uint16_t>(swap ? cell[0] << 8 | cell[1] : cell[1] << 8 | cell[0]);
  }

  // Many data cycles at once; the bytes are in the order of the cells.
  void WriteAll(ConstBytes bytes);
  // Reads past `bytes` if they are what comes next; otherwise makes no cycle and answers false.
  bool ReadIfEqual(ConstBytes bytes);

 private:
  // The command sequence under way, and what a read cycle gives.
  enum class Sequence { kNone, kRead, kProgram, kErase, kReadId };
  enum class Output { kNothing, kPage, kStatus, kId };

  bool TakeConfirm(uint8_t code);
  bool TakeOtpEntry(uint8_t code);
  void LeaveSequence(uint8_t code);
  void Begin(uint8_t code);
  void AddressComplete();

  void StartRead();
  void StartProgram();
  void StartErase();
  void BecomeBusy(Hang::Operation operation, PageAddress at);

  uint32_t AddressCycles() const;
  bool HasAddress() const { return m_sequence != Sequence::kNone && m_address_count == AddressCycles(); }
  uint32_t AddressField(uint32_t first_cycle, uint32_t cycles) const;
  uint32_t AddressedColumn() const;
  std::optional<PageAddress> AddressedPage();
  std::optional<uint8_t> ConfirmCode() const;

  void OpenDataPaths();
  // Out of line, to keep Write and Read small.
  [[gnu::noinline]] void RefuseWrite();
  [[gnu::noinline]] uint16_t ReadOtherThanPage();

  // Data cycles reach the page register while the column, in bytes, is below the end for their direction.
  uint32_t m_column = 0;
  uint32_t m_read_end = 0;
  uint32_t m_write_end = 0;
  const bool m_wide;
  std::vector<uint8_t> m_register;

  NandChip& m_chip;
  const NandDieInfo m_info;
  Sequence m_sequence = Sequence::kNone;
  Output m_output = Output::kNothing;
  std::array<uint8_t, 5> m_address = {};
  uint32_t m_address_count = 0;
  bool m_spare_only = false;
  uint32_t m_id_bytes_read = 0;
  uint32_t m_otp_entry_count = 0;
  bool m_in_otp = false;
  uint32_t m_busy_polls = 0;
  bool m_hung = false;
  bool m_failed = false;
};

}  // namespace sim

// The NAND device in one socket: its cells, its faults, and the dies that take its bus cycles.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "sim/Job.h"
#include "sim/Journal.h"
#include "sim/NandArray.h"
#include "sim/NandDie.h"

namespace sim {

// How a device type speaks, as its records tell.
struct ChipType : Geometry {
  explicit ChipType(const Records& records);

  uint16_t maker_id;
  uint32_t column_cycles;
  uint32_t row_cycles;
  bool two_cycle_read;  // 00h, address, 30h; else a small-page part, which also knows 50h
  uint16_t ready_bit;
  bool dies_count_from_zero;
  std::vector<NandDieInfo> dies;  // those on one chip enable are joined into one
  std::optional<NAND_OTP_Info> otp;
};

// What a chip has been asked to do since it was put into its socket.
struct ChipHistory {
  std::vector<uint32_t> erased;
  std::vector<PageAddress> programmed;
  uint64_t pages_read = 0;
  // Programs of a factory-bad block, but for marks: main areas of all ones or all zeros.
  std::vector<PageAddress> data_in_bad_blocks;
  // Programs of anything but all ones into a page of a good block that was not erased.
  std::vector<PageAddress> written_twice;
};

class NandChip {
 public:
  NandChip(const ChipType& type, uint32_t socket_number, const Socket& socket, Journal& journal);
  NandChip(const NandChip&) = delete;
  NandChip& operator=(const NandChip&) = delete;

  const NandArray& array() const { return m_array; }
  const ChipHistory& history() const { return m_history; }
  ConstBytes OtpPage(PageAddress at) const;

  // ---- For the socket's pins ----

  std::deque<NandDie>& dies() { return m_dies; }
  void WriteProtect(bool on) { m_write_protected = on; }

  // ---- For the dies ----

  const ChipType& type() const { return m_type; }
  const Socket& socket() const { return m_socket; }
  bool write_protected() const { return m_write_protected; }
  void Complain(const std::string& text);
  // The page as a read senses it, flipped bits included.
  void Sense(PageAddress at, Bytes page);
  // Each answers false for a failure.
  bool Program(PageAddress at, ConstBytes page);
  bool Erase(uint32_t block);
  bool ProgramOtp(PageAddress at, ConstBytes page);

 private:
  void JudgeProgram(PageAddress at, ConstBytes page);

  const ChipType m_type;
  const uint32_t m_socket_number;
  const Socket m_socket;
  Journal& m_journal;
  NandArray m_array;
  std::map<PageAddress, std::vector<uint8_t>> m_otp_pages;
  ChipHistory m_history;
  bool m_write_protected = true;
  std::deque<NandDie> m_dies;
};

}  // namespace sim

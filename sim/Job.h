// All that decides how a job runs, as plain data.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bbm/Bytes.h"
#include "include/FlashProgAPI.h"
#include "include/FpgaRegisters.h"
#include "sim/Device.h"
#include "sim/NandArray.h"

namespace sim {

// ---- The devices in the sockets ----

// Bytes that a page holds at the start.
struct Preset {
  PageAddress at = {};
  uint32_t offset = 0;
  std::vector<uint8_t> bytes = {};
};

// `mask` is XORed into every read of one byte of a page.
struct BitFlip {
  PageAddress at = {};
  uint32_t byte = 0;
  uint8_t mask = 0;
};

// The operation from which on a chip stays busy until its power goes off.
struct Hang {
  enum Operation { kReset, kRead, kProgram, kErase };

  Operation operation = kReset;
  PageAddress at = {};  // page 0 for an erase, and all 0 for a reset
};

struct Socket {
  // The contents at the start: these (default: erased), then the factory marks, then the presets.
  std::optional<NandArray> contents = {};
  std::vector<uint32_t> bad_blocks = {};
  std::vector<Preset> presets = {};
  // The status reads for which each operation keeps the chip busy.
  uint32_t busy_polls = 2;

  // Faults. A failing erase or program sets the fail bit and changes nothing.
  std::optional<uint16_t> device_id = {};
  std::vector<uint32_t> fail_erase = {};
  std::vector<PageAddress> fail_program = {};
  std::vector<BitFlip> flip_bits = {};
  std::optional<Hang> stays_busy = {};
};

// By socket number, 1 to 4. The others are empty.
using Sockets = std::map<uint32_t, Socket>;

// ---- The programmer ----

struct FpgaKind {
  uint16_t version = 0;
  uint8_t revision = 0;
};

inline constexpr FpgaKind kStandardFpga = {12, 0};
inline constexpr FpgaKind kAcceleratedFpga = {fpga::kVersionAccelerated, 6};

// Bits that always read 1 in the FPGA register or block-RAM word at `offset` from the FPGA's base.
struct StuckBits {
  uint32_t offset = 0;
  uint32_t bits = 0;
};

// ---- The job ----

enum class Step { kIdCheck, kErase, kBlankCheck, kProgram, kVerify, kProgramVerify, kRead, kPowerCycle };

// A number for SFValueGet, or a text for SFStringGet.
struct SettingValue : std::variant<uint32_t, std::string> {
  using variant::variant;
  SettingValue(int number) : variant(static_cast<uint32_t>(number)) {}
};

using Settings = std::map<std::string, SettingValue, std::less<>>;

// Both ends included.
struct BlockRange {
  uint32_t first = 0;
  uint32_t last = 0;
};

struct Job;

// The user's image file. It starts erased, and each writer in turn puts its part in. Memory that no
// writer touches costs nothing.
struct Image {
  using Writer = std::function<void(const Job& job, Bytes file)>;

  std::optional<uint64_t> file_bytes = {};  // default: all image blocks that the host can hold
  std::vector<Writer> writers = {};
};

struct Job {
  Device device = ThisDevice();
  Sockets sockets = {};
  Settings settings = {};
  Image image = {};
  std::vector<Step> steps = {Step::kErase, Step::kBlankCheck, Step::kProgram, Step::kVerify};
  std::vector<BlockRange> deselect = {};  // taken out of the program selection
  uint32_t read_socket = 1;
  // Devices that go through the same steps first, each set in a power cycle of its own.
  std::vector<Sockets> earlier_sockets = {};

  FpgaKind fpga = kAcceleratedFpga;
  bool byte_swap = true;
  uint32_t chunk_blocks = 64;
  bool stop_on_failure = false;
  uint16_t host_half_22 = 0;                // in every ImagePageInfo
  std::optional<HOST_OP_E> operation = {};  // CurOpGet's answer throughout; default: by the step
  std::optional<uint32_t> chip_select = 3;  // the FPGA's: 3, 0 or none

  // Faults. Calls are counted from 1; 0 is never.
  uint32_t stop_from_check = 0;     // SysEvtChk asks to stop from this call on
  uint32_t refuse_host_buffer = 0;  // this one call of HostBufGet gives null
  bool withhold_image = false;      // ImageBufGet delivers nothing
  std::optional<StuckBits> stuck_bits = {};

  // Runs after the handshake, before anything else.
  std::function<void()> after_load = {};
  bool trace = false;         // keep Journal::trace
  bool echo_console = false;  // copy the debug console to standard error as it is written

  uint64_t ImageFileBytes() const;
  // Runs the image's writers over erased memory of at least ImageFileBytes().
  void WriteImage(Bytes memory) const;
  bool Deselects(uint32_t block) const;
};

}  // namespace sim

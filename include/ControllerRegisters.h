// The registers of the MPC8xx's internal memory map that the module uses.
#pragma once

#include <cstdint>

#include "platform/Bus.h"

namespace mpc8xx {

// The memory controller's base and option register of a chip select, as offsets from the map's base.
constexpr uint32_t BaseRegister(uint32_t chip_select) { return 0x100 + 8 * chip_select; }
constexpr uint32_t OptionRegister(uint32_t chip_select) { return BaseRegister(chip_select) + 4; }

inline constexpr int kWaitStatesShift = 4;
inline constexpr uint32_t kWaitStatesField = 0xF0;

// The FPGA's chip select has its base in this window.
inline constexpr uint32_t kFpgaWindowFirst = 0xFA400000;
inline constexpr uint32_t kFpgaWindowLast = 0xFA4FFFFF;

// The CPM's free-running 16-bit timer counter.
inline constexpr platform::Address kCpmTimerCounter = 0xFA20099C;

}  // namespace mpc8xx

// The MPC8xx core: special-purpose registers, the interrupt switch, the data cache and time.
#pragma once

#include <cstdint>

#include "platform/Bus.h"

namespace platform {

// The IMMR register; its upper half is the base of the internal memory map.
uint32_t ImmrGet();
// The processor version register.
uint32_t PvrGet();

// Switches external interrupts and returns whether they were enabled before.
bool InterruptsEnable(bool enable);

// Writes back and invalidates the data-cache line that holds `address`.
void DataCacheLineFlush(Address address);

// Burns `iterations` turns of an empty loop: a short pause, not a timed wait.
void Spin(uint32_t iterations);

// The C library's clock in microseconds. Wraps at 32 bits.
uint32_t ClockUS();

// Keeps external interrupts off while it lives, if `wanted`.
class InterruptLock {
 public:
  explicit InterruptLock(bool wanted) : m_reenable(wanted && InterruptsEnable(false)) {}
  InterruptLock(const InterruptLock&) = delete;
  InterruptLock& operator=(const InterruptLock&) = delete;
  ~InterruptLock() {
    if (m_reenable) InterruptsEnable(true);
  }

 private:
  bool m_reenable;
};

}  // namespace platform

/*
 * Wraps the PowerPC instructions that C++ cannot express, and the C library's clock.
 */
#include "platform/Processor.h"

#include <ctime>

namespace platform {
namespace {

constexpr int kSprPvr = 287;
constexpr int kSprImmr = 638;
constexpr uint32_t kMsrExternalInterrupts = 0x8000;

template <int kNumber>
uint32_t SpecialRegister() {
  uint32_t value;
  // The register number is encoded in the instruction itself, so it must be a compile-time
  // constant.
  asm volatile("mfspr %0, %1" : "=r"(value) : "n"(kNumber));
  return value;
}

}  // namespace

uint32_t ImmrGet() { return SpecialRegister<kSprImmr>(); }
uint32_t PvrGet() { return SpecialRegister<kSprPvr>(); }

bool InterruptsEnable(bool enable) {
  uint32_t before;
  asm volatile("mfmsr %0" : "=r"(before));
  const uint32_t after = enable ? before | kMsrExternalInterrupts : before & ~kMsrExternalInterrupts;
  // The memory clobber keeps the compiler from moving memory accesses across the switch.
  asm volatile("mtmsr %0" : : "r"(after) : "memory");
  return (before & kMsrExternalInterrupts) != 0;
}

void DataCacheLineFlush(Address address) { asm volatile("dcbf 0, %0\n\tsync" : : "r"(address) : "memory"); }

void Spin(uint32_t iterations) {
  // The asm statement keeps the compiler from removing the loop.
  for (uint32_t turn = 0; turn < iterations; ++turn) asm volatile("nop");
}

uint32_t ClockUS() { return static_cast<uint32_t>(std::clock()); }

}  // namespace platform

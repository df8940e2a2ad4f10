#include "platform/Bus.h"

namespace platform {
namespace {

// volatile keeps the compiler from reordering accesses; this keeps the processor from it.
void KeepOrder() { asm volatile("eieio"); }

template <class Word>
Word Load(Address address) {
  const Word value = *reinterpret_cast<const volatile Word*>(address);
  KeepOrder();
  return value;
}

template <class Word>
void Store(Address address, Word value) {
  *reinterpret_cast<volatile Word*>(address) = value;
  KeepOrder();
}

}  // namespace

uint16_t Read16(Address address) { return Load<uint16_t>(address); }
uint32_t Read32(Address address) { return Load<uint32_t>(address); }
void Write16(Address address, uint16_t value) { Store(address, value); }
void Write32(Address address, uint32_t value) { Store(address, value); }

}  // namespace platform

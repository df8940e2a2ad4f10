// Access to memory-mapped hardware: the FPGA and the controller's own internal registers.
#pragma once

#include <cstdint>

namespace platform {

using Address = std::uintptr_t;

// Each call is exactly one bus access of its width; accesses happen in program order.
uint16_t Read16(Address address);
uint32_t Read32(Address address);
void Write16(Address address, uint16_t value);
void Write32(Address address, uint32_t value);

// A hardware register of 16 or 32 bits.
template <class Word>
class Register {
  static_assert(sizeof(Word) == 2 || sizeof(Word) == 4);

 public:
  constexpr Register() = default;
  constexpr explicit Register(Address address) : m_address(address) {}

  Word Read() const {
    if constexpr (sizeof(Word) == 2) {
      return Read16(m_address);
    } else {
      return Read32(m_address);
    }
  }

  void Write(Word value) const {
    if constexpr (sizeof(Word) == 2) {
      Write16(m_address, value);
    } else {
      Write32(m_address, value);
    }
  }

  // Read-modify-writes: the bits outside `field` or `bits` keep their values.
  void Replace(Word field, Word value) const { Write(static_cast<Word>((Read() & ~field) | value)); }
  void Set(Word bits) const { Replace(bits, bits); }
  void Clear(Word bits) const { Replace(bits, 0); }
  void Assign(Word bits, bool on) const { Replace(bits, on ? bits : 0); }

  // The register `index` words further on, for memories and register arrays.
  constexpr Register operator[](uint32_t index) const { return Register(m_address + index * sizeof(Word)); }

 private:
  Address m_address = 0;
};

using Register16 = Register<uint16_t>;
using Register32 = Register<uint32_t>;

}  // namespace platform

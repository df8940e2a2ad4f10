// The four devices under test. DUT i is bit i of every mask, index i of every per-DUT array, and sits
// in socket 4 - i.
#pragma once

#include <array>
#include <cstdint>

using Dut = uint32_t;
using DutMask = uint8_t;

template <class T>
using PerDut = std::array<T, 4>;

inline constexpr PerDut<Dut> kAllDuts = {0, 1, 2, 3};
inline constexpr DutMask kAllDutsMask = 0x0F;

constexpr DutMask DutBit(Dut dut) { return static_cast<DutMask>(1u << dut); }
constexpr bool HasDut(uint32_t mask, Dut dut) { return (mask & DutBit(dut)) != 0; }
constexpr uint32_t SocketOf(Dut dut) { return 4 - dut; }
constexpr Dut DutOf(uint32_t socket) { return 4 - socket; }

template <class T>
constexpr PerDut<T> SameOnAllDuts(const T& value) {
  return {value, value, value, value};
}

// The DUTs for which `holds(dut)` is true, asked for DUTs 0 to 3 in that order.
template <class Predicate>
constexpr DutMask DutsWhere(Predicate holds) {
  DutMask mask = 0;
  for (const Dut dut : kAllDuts) mask |= holds(dut) ? DutBit(dut) : 0;
  return mask;
}

// Asks `value_of(dut)` for DUTs 0 to 3, in that order.
template <class Function>
constexpr auto ForEachDut(Function value_of) -> PerDut<decltype(value_of(Dut{}))> {
  return {value_of(0u), value_of(1u), value_of(2u), value_of(3u)};
}

// Systematic Reed-Solomon encoding. How bytes become symbols, and check symbols bytes, is each format's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "bbm/ecc/BinaryGaloisField.h"

// Encodes one message. The generator's roots are the `kChecks` powers of alpha from alpha^kFirstRoot on.
template <class Field, uint32_t kFirstRoot, size_t kChecks>
class ReedSolomonEncoder {
 public:
  using Symbol = typename Field::Element;
  // Entry k is the coefficient of x^k.
  using Polynomial = std::array<Symbol, kChecks>;

  // Appends the low Field::kDegree bits of `symbol` to the message. The first symbol has the highest power.
  constexpr void Feed(uint32_t symbol) {
    const auto feedback = static_cast<Symbol>((symbol ^ m_remainder.back()) % Field::kSize);
    for (size_t k = kChecks - 1; k > 0; --k) {
      m_remainder[k] = m_remainder[k - 1] ^ Field::Multiply(feedback, kGenerator[k]);
    }
    m_remainder[0] = Field::Multiply(feedback, kGenerator[0]);
  }

  // The check symbols of the message so far: message * x^kChecks modulo the generator.
  constexpr Polynomial Remainder() const { return m_remainder; }

 private:
  static constexpr std::array<Symbol, kChecks + 1> kGenerator = [] {
    std::array<Symbol, kChecks + 1> product{1};
    for (uint32_t i = 0; i < kChecks; ++i) {
      const Symbol root = Field::AlphaFromIndex(kFirstRoot + i);
      for (size_t k = kChecks; k > 0; --k) product[k] = product[k - 1] ^ Field::Multiply(product[k], root);
      product[0] = Field::Multiply(product[0], root);
    }
    return product;
  }();

  Polynomial m_remainder{};
};

// The cells of a NAND device.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "bbm/Bytes.h"
#include "sim/Device.h"

namespace sim {

struct PageAddress {
  uint32_t block = 0;
  uint32_t page = 0;

  auto operator<=>(const PageAddress&) const = default;
};

// Pages are held as in a device file: main then spare, a 16-bit word low byte first. An erased page costs
// no memory, and a copy of the array shares the pages that neither side changes. An address outside the
// device throws std::out_of_range.
class NandArray {
 public:
  // All erased.
  explicit NandArray(const Geometry& geometry);

  const Geometry& geometry() const { return m_geometry; }
  // Valid until that page changes.
  ConstBytes Page(PageAddress at) const;
  ConstBytes ErasedPage() const { return m_erased; }
  bool IsErased(PageAddress at) const { return Page(at).data() == m_erased.data(); }
  // The first page in which two arrays of one geometry differ.
  std::optional<PageAddress> FirstDifference(const NandArray& other) const;

  // Replaces bytes of a page, whatever they were.
  void Store(PageAddress at, uint32_t offset, ConstBytes bytes);
  // Clears the bits that are clear in `page`.
  void Program(PageAddress at, ConstBytes page);
  void Erase(uint32_t block) { m_blocks.at(block).clear(); }
  // As the factory does it: in every page the main area is erased and the spare area zero.
  void MarkBad(uint32_t block);

 private:
  using Cells = std::shared_ptr<const uint8_t[]>;  // null: erased

  static Cells CellsHolding(ConstBytes page);
  void Replace(PageAddress at, ConstBytes page);

  Geometry m_geometry;
  std::vector<uint8_t> m_erased;
  std::vector<std::vector<Cells>> m_blocks;  // an erased block has no entries
};

}  // namespace sim

/*
 * Stores a device's pages as shared, unchanging buffers, with a null pointer or an empty block
 * standing for erased. Changes to a page's contents build a complete new page and go through
 * Replace, which swaps the pointer, so copies of the array keep their old contents. Reads go
 * through Page, which hides the two forms of erased.
 */
#include "sim/NandArray.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace sim {
namespace {

// The length comes from `a`, so `b` must be at least as long.
bool Same(ConstBytes a, ConstBytes b) { return std::memcmp(a.data(), b.data(), a.size()) == 0; }

}  // namespace

NandArray::NandArray(const Geometry& geometry)
    : m_geometry(geometry), m_erased(geometry.PageBytes(), kErased), m_blocks(geometry.blocks) {}

ConstBytes NandArray::Page(PageAddress at) const {
  if (at.page >= m_geometry.pages_per_block) throw std::out_of_range("no such page in a block");
  const std::vector<Cells>& block = m_blocks.at(at.block);
  // Both forms of erased answer with m_erased itself, because IsErased compares addresses and not
  // contents.
  if (block.empty() || block[at.page] == nullptr) return m_erased;
  return {block[at.page].get(), m_erased.size()};
}

std::optional<PageAddress> NandArray::FirstDifference(const NandArray& other) const {
  for (PageAddress at; at.block < m_geometry.blocks; ++at.block) {
    // Two blocks without entries are equal, which spares comparing their pages one by one.
    if (m_blocks[at.block].empty() && other.m_blocks.at(at.block).empty()) continue;
    for (at.page = 0; at.page < m_geometry.pages_per_block; ++at.page) {
      if (!Same(Page(at), other.Page(at))) return at;
    }
  }
  return std::nullopt;
}

void NandArray::Store(PageAddress at, uint32_t offset, ConstBytes bytes) {
  const ConstBytes before = Page(at);
  if (uint64_t{offset} + bytes.size() > before.size()) throw std::out_of_range("bytes beyond the page");
  std::vector<uint8_t> page(before.begin(), before.end());
  std::ranges::copy(bytes, page.begin() + offset);
  Replace(at, page);
}

void NandArray::Program(PageAddress at, ConstBytes page) {
  if (IsErased(at)) return Replace(at, page);
  std::vector<uint8_t> merged(page.size());
  // Programming can only clear bits: 0xF0 in the cells and 0x3C in the data leave 0x30.
  std::ranges::transform(page, Page(at), merged.begin(), std::bit_and<uint8_t>());
  Replace(at, merged);
}

void NandArray::MarkBad(uint32_t block) {
  std::vector<uint8_t> page = m_erased;
  std::fill(page.begin() + m_geometry.MainBytes(), page.end(), 0);
  Replace({block, 0}, page);
  // Replace has checked the block number and given the block its entries, so plain indexing is
  // enough here. The pages then share one buffer.
  const Cells marked = m_blocks[block][0];
  std::ranges::fill(m_blocks[block], marked);
}

// A gang is given the same page on one device after the other. Cells never change, so one copy serves them
// all, and most of a large job's time would otherwise go into page faults.
NandArray::Cells NandArray::CellsHolding(ConstBytes page) {
  thread_local Cells latest;
  thread_local size_t latest_size = 0;
  if (latest_size != page.size() || !Same(page, {latest.get(), latest_size})) {
    auto copy = std::make_unique_for_overwrite<uint8_t[]>(page.size());
    std::memcpy(copy.get(), page.data(), page.size());
    latest = std::move(copy);
    latest_size = page.size();
  }
  return latest;
}

void NandArray::Replace(PageAddress at, ConstBytes page) {
  // A page of all ones goes back to null, whichever way it came about; IsErased depends on this.
  Cells cells = Same(page, m_erased) ? nullptr : CellsHolding(page);
  std::vector<Cells>& block = m_blocks.at(at.block);
  // Gives an erased block null entries for its pages, and changes nothing in a block that has
  // them.
  block.resize(m_geometry.pages_per_block);
  block[at.page] = std::move(cells);
}

}  // namespace sim

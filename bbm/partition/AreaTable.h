// Layouts in which a block's number in the image is its place on a device without bad blocks, and skipping
// starts afresh in each area.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "bbm/BadBlockList.h"
#include "include/Dut.h"
#include "include/Host.h"

// The blocks from `first` to `end` - 1. Those from `padding` on hold no image data: they take up what bad
// blocks push there.
struct Area {
  uint32_t first = 0;
  uint32_t padding = 0;
  uint32_t end = 0;

  bool IsPadding(uint32_t block) const { return block >= padding && block < end; }
  uint32_t CountOf(BadBlockList bad) const { return bad.CountIn(first, end); }
  // Where the bad blocks push a logical block, be it out of the area.
  uint32_t Place(uint32_t logical, BadBlockList bad) const { return bad.Skip(logical, first); }
  // The same, but kNoBlock for a block that they push out of it: it has no place there.
  uint32_t PlaceInside(uint32_t logical, BadBlockList bad) const {
    const uint32_t phys = Place(logical, bad);
    return phys < end ? phys : kNoBlock;
  }
  // The DUTs whose bad blocks, `bad_blocks(dut)`, push a logical block out of the area.
  template <class BadBlocksOf>
  DutMask PushedOut(uint32_t logical, BadBlocksOf bad_blocks) const {
    return DutsWhere([&](Dut dut) { return Place(logical, bad_blocks(dut)) >= end; });
  }
  // The first logical block that they push out of it.
  uint32_t RoomEnd(BadBlockList bad) const { return end - CountOf(bad); }
  // Does not commit.
  void DeselectPadding(BLOCK_LIST_E list = BLOCK_LIST_PROGRAM) const {
    SelectBlocks(padding, end, false, list);
  }
};

// A scheme's areas, in ascending order from block 0. On a device that is too small for the layout the last
// ones lie beyond it, and the last area's padding may lie in an earlier area.
class AreaTable {
 public:
  static constexpr uint32_t kMostAreas = 7;

  AreaTable() = default;
  AreaTable(std::initializer_list<Area> areas);
  // Areas without padding: each ends where the next starts, and the last at `end`.
  static AreaTable Adjoining(std::span<const uint32_t> starts, uint32_t end);

  uint32_t size() const { return m_count; }
  const Area& operator[](uint32_t index) const { return m_areas[index]; }
  const Area* begin() const { return m_areas.data(); }
  const Area* end() const { return begin() + m_count; }

  // The last area that starts at or below `block`.
  const Area& Of(uint32_t block) const;
  bool IsPadding(uint32_t block) const;
  // Takes all padding out of the program selection, and commits.
  void SetSetcotFlag() const;

 private:
  void Add(const Area& area);

  std::array<Area, kMostAreas> m_areas = {};
  uint32_t m_count = 0;
};

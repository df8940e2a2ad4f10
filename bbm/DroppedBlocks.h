#pragma once

#include <cstdint>
#include <utility>

#include "include/Host.h"
#include "include/Memory.h"

// The blocks that a scheme takes out of the program selection for one power cycle only. Nothing here commits.
class DroppedBlocks {
 public:
  // Makes room for the blocks below `blocks`.
  void Take(uint32_t blocks) { m_dropped.Take(blocks, false); }

  void Drop(uint32_t block) {
    m_dropped[block] |= IsSelected(block);
    SelectBlock(block, false);
  }

  // Selects again what was dropped, but not what was deselected before that.
  void PutBack() {
    for (uint32_t block = 0; block < m_dropped.size(); ++block) {
      if (std::exchange(m_dropped[block], false)) SelectBlock(block, true);
    }
  }

 private:
  HostArray<bool> m_dropped;
};

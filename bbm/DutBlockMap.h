// The physical block of each logical block on each socket, in host memory. Built at power-up.
#pragma once

#include <cstdint>

#include "bbm/BadBlockList.h"
#include "include/Dut.h"
#include "include/Memory.h"

class DutBlockMap {
 public:
  // Takes `blocks` entries of kNoBlock for each DUT; raises ERR_GENERAL with `message` when the host has
  // no room.
  void Take(uint32_t blocks, const char* message = HostMemory::kExhausted, Where where = Where::current()) {
    for (auto& map : m_maps) map.Take(blocks, kNoBlock, message, where);
  }

  void Clear() {
    for (auto& map : m_maps) map.Fill(kNoBlock);
  }

  HostArray<uint32_t>& operator[](Dut dut) { return m_maps[dut]; }
  const HostArray<uint32_t>& operator[](Dut dut) const { return m_maps[dut]; }
  uint32_t size() const { return m_maps[0].size(); }

  // The answer to BlockNumTranslate; kNoBlock beyond the map.
  PerDut<uint32_t> Translate(uint32_t logical) const {
    return ForEachDut([&](Dut dut) { return logical < size() ? m_maps[dut][logical] : kNoBlock; });
  }

 private:
  PerDut<HostArray<uint32_t>> m_maps;
};

#include "bbm/partition/AreaTable.h"

#include <algorithm>

AreaTable::AreaTable(std::initializer_list<Area> areas) {
  for (const Area& area : areas) Add(area);
}

AreaTable AreaTable::Adjoining(std::span<const uint32_t> starts, uint32_t end) {
  AreaTable table;
  for (size_t i = 0; i < starts.size(); ++i) {
    const uint32_t next = i + 1 < starts.size() ? starts[i + 1] : end;
    table.Add({starts[i], next, next});
  }
  return table;
}

void AreaTable::Add(const Area& area) {
  CHECK(m_count < kMostAreas);
  m_areas[m_count++] = area;
}

const Area& AreaTable::Of(uint32_t block) const {
  const Area* found = begin();
  for (const Area& area : *this) {
    if (area.first <= block) found = &area;
  }
  return *found;
}

bool AreaTable::IsPadding(uint32_t block) const {
  return std::ranges::any_of(*this, [&](const Area& area) { return area.IsPadding(block); });
}

void AreaTable::SetSetcotFlag() const {
  for (const Area& area : *this) area.DeselectPadding();
  Host().BlockSelCommit();
}

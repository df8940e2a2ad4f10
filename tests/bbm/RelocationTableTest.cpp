/*
 * Builds a table of two relocations and checks its bytes in both byte orders, so that a change of
 * the stored layout shows.
 */
#include "bbm/RelocationTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Table = std::vector<uint8_t>;

Table TwoEntries(ByteOrder order) {
  // No expected table holds 0x77, so a byte that the Put calls leave out fails the test.
  Table table(RelocationTableBytes(2), 0x77);
  PutRelocationEntry(table, order, 0, 5, 1022);
  PutRelocationEntry(table, order, 1, 1023, kNotRelocated);
  PutRelocationHeader(table, order, 2);
  return table;
}

TEST(RelocationTable, IsWrittenInEitherByteOrder) {
  EXPECT_EQ(TwoEntries(ByteOrder::kLittle), (Table{'N', 'R', 2, 0, 5, 0, 0xFE, 3, 0xFF, 3, 0xFF, 0xFF}));
  EXPECT_EQ(TwoEntries(ByteOrder::kBig), (Table{'R', 'N', 0, 2, 0, 5, 3, 0xFE, 3, 0xFF, 0xFF, 0xFF}));
}

}  // namespace

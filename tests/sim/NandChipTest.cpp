// Every other test relies on the chip to object to a wrong driver. These drive it wrongly, cycle by cycle.
#include "sim/NandChip.h"

#include <gmock/gmock.h>

#include <sstream>

#include "tests/support/Rig.h"

namespace {

using testing::IsEmpty;

// Four blocks of four pages, 8 bits wide, with two column and two row cycles.
struct Chip {
  // By default the die is never busy, so tests can read the result straight after a confirm. Write
  // protection must be off, or programs and erases would have no effect.
  explicit Chip(const sim::Socket& socket = {.busy_polls = 0})
      : chip(sim::ChipType(sim::Records(LargePage8(4, 4, 1))), 1, socket, journal) {
    chip.WriteProtect(false);
    die().PowerUp();
  }

  sim::NandDie& die() { return chip.dies().front(); }

  // Cycles as in "C80 A00 D5A R": command, address, data written, data read. Answers what was read.
  Data Drive(const std::string& cycles) {
    Data read;
    std::istringstream words(cycles);
    for (std::string word; words >> word;) {
      // An R has no digits and gives an empty value, which the read below never touches. A C, A or
      // D without digits throws from at().
      const Data value = Hex(word.substr(1));
      switch (word[0]) {
        case 'C': die().Command(value.at(0)); break;
        case 'A': die().Address(value.at(0)); break;
        case 'D': die().Write(value.at(0), false); break;
        default: read.push_back(static_cast<uint8_t>(die().Read(false)));
      }
    }
    return read;
  }

  // Must stay declared before the chip: members are built in this order, and the chip is given the
  // journal in its constructor.
  sim::Journal journal;
  sim::NandChip chip;
};

// Block 1, page 2.
const std::string kProgram = "C80 A00 A00 A06 A00 ";
// Two column cycles, then the row, low byte first: block 1 * 4 pages + page 2 = 6.
const std::string kRead = "C00 A00 A00 A06 A00 C30 ";
// An erase takes row cycles alone; row 4 is the first page of block 1.
const std::string kErase = "C60 A04 A00 CD0 ";
const std::string kStatus = "C70 R ";

TEST(NandChip, ObjectsToCyclesThatARealPartWouldNotTake) {
  // Column 0x083F is 2111, the last byte of a 2112-byte page, so the second data byte is one too
  // many. Row 0x10 is 16, just past the die's 4 * 4 pages.
  const std::pair<std::string, std::string> cases[] = {
      {"C42", "unexpected command 0x42"},
      {"C50", "unexpected command 0x50"},  // only small pages know it
      {"C10", "unexpected command 0x10"},
      {"C00 A00 A00 A06 C30", "command 0x30 after 3 of 4 address cycles"},
      {"C80 A00 A00 A06 D00", "data before the address is complete"},
      {kProgram + "A00", "an address cycle too many"},
      {"C60 A00 A00 A04", "an address cycle too many"},
      {kProgram + "D00 C70", "command 0x70 in place of a confirm"},
      {"C80 A3F A08 A06 A00 D00 D00", "data beyond the end of the page"},
      {"C00 A00 A00 A10 A00 C30", "row 0x10 is outside the die"},
      {kRead + "R", "page data read while busy"},
      {kErase + "C80", "command 0x80 while busy"},
  };
  for (const auto& [cycles, complaint] : cases) {
    // The last two cases need a die that stays busy after its confirm.
    Chip chip({.busy_polls = 2});
    chip.Drive(cycles);
    EXPECT_THAT(chip.journal.complaints, testing::Contains("socket 1: " + complaint)) << cycles;
  }
}

TEST(NandChip, ARowOutsideTheDeviceFailsAndNeverWraps) {
  Chip chip;
  chip.Drive(kProgram + "D5A C10");
  // Row 0x16 is 22 and would wrap to 22 - 16 = 6, the page just written; the erase of row 0x14
  // would wrap to that page's block. The 5A read afterwards proves that neither did. Status C1 is
  // the ready C0 plus the fail bit, which the reset at the end clears.
  EXPECT_EQ(chip.Drive("C80 A00 A00 A16 A00 D00 C10 " + kStatus), Hex("C1"));
  EXPECT_EQ(chip.Drive("C60 A14 A00 CD0 " + kStatus), Hex("C1"));
  EXPECT_EQ(chip.Drive(kRead + "R " + kStatus), Hex("5A C1")) << "a read leaves the fail bit";
  EXPECT_EQ(chip.Drive("CFF " + kStatus), Hex("C0"));
}

TEST(NandChip, ProgrammingOnlyClearsBitsAndOnlyAnEraseSetsThem) {
  Chip chip;
  chip.Drive(kProgram + "DF0 D12 C10 " + kProgram + "D3C C10");
  // F0 and then 3C leave the bits that both have, 30. The second program sends one byte, so 12
  // stays, and the third byte was never written.
  EXPECT_EQ(chip.Drive(kRead + "R R R"), Hex("30 12 FF"));
  EXPECT_THAT(chip.chip.history().written_twice, testing::ElementsAre(sim::PageAddress{1, 2}));
  EXPECT_EQ(chip.Drive(kErase + kRead + "R R"), Hex("FF FF"));
  EXPECT_THAT(chip.journal.complaints, IsEmpty());
}

TEST(NandChip, WriteProtectBlocksProgramAndEraseAndShowsInTheStatus) {
  Chip chip;
  chip.Drive(kProgram + "D5A C10");
  chip.chip.WriteProtect(true);
  // Status 40 instead of C0 shows the protection, and 5A is still there after both attempts.
  EXPECT_EQ(chip.Drive(kProgram + "D00 C10 " + kStatus + kErase + kStatus + kRead + "R"), Hex("40 40 5A"));
}

TEST(NandChip, IsBusyForAWhileAndThenResumesThePageWhereItStood) {
  Chip chip({.presets = {{.at = {1, 2}, .bytes = {0x11, 0x22}}}, .busy_polls = 2});
  // Two polls answer busy, the third ready. Command 00 without an address goes back from status to
  // the page data, and a status read in between doesn't move the position: 11 is followed by 22.
  EXPECT_EQ(chip.Drive(kRead + "C70 R R R C00 R C70 R C00 R"), Hex("80 80 C0 11 C0 22"));
  EXPECT_THAT(chip.journal.complaints, IsEmpty());
}

}  // namespace

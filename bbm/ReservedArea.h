// The layout that the replacement and reservoir schemes share: the image lies in a user block area (UBA),
// and its bad blocks are replaced from a reserved block area (RBA).
#pragma once

#include <cstdint>

#include "bbm/BadBlockList.h"
#include "include/Dut.h"
#include "include/Host.h"

// Where the two areas lie. A scheme has one as a second base class or as a member. Every refusal is
// ERR_GENERAL, raised at the caller's place, and no sum wraps.
struct ReservedArea {
  enum class Missing { kIsZero, kRaises };
  enum class RbaEnd { kInsideDevice, kAtDeviceEnd, kBelowLastBlock };

  // Reads "RBA area: Start block" and "RBA area: Number of blocks", then PostRba.
  void ReadRba(Missing missing, Where where = Where::current());
  // Reads "UBA area: Start block", then PostUba.
  void ReadUba(Missing missing, Where where = Where::current());
  // One event-log line each: "m_usRBAStartNo=%d, m_usRBABlkAmount=%d" and "m_usUBAStartNo=%d".
  void PostRba() const;
  void PostUba() const;

  // Refuses, in this order: an image larger than the device, a UBA start outside the device, an RBA that
  // does not end as `end` says, and a UBA start inside the RBA or right behind it.
  void CheckLayout(uint32_t image_blocks, uint32_t dev_blocks, RbaEnd end = RbaEnd::kInsideDevice,
                   Where where = Where::current()) const;
  // The third of those checks, for a scheme that makes only some.
  void CheckRbaEnd(uint32_t dev_blocks, RbaEnd end = RbaEnd::kInsideDevice,
                   Where where = Where::current()) const;
  // Refuses a second (unlocked) partition that starts below the UBA, or not below the RBA.
  void CheckUnlockedStart(uint64_t first_block, Where where = Where::current()) const;

  // The RBA's blocks less the `set_aside` that the scheme keeps for itself. Refuses a smaller RBA.
  uint32_t ReplacementBlockCount(uint32_t set_aside, Where where = Where::current()) const;
  // The image's blocks from the UBA start on, less the RBA if that lies above the UBA start. Refuses a
  // layout that leaves fewer than `least`.
  uint32_t UserBlockCount(uint32_t image_blocks, uint32_t least = 1, Where where = Where::current()) const;

  // Where a user block lies if it is good: counted from the UBA start, stepping over the RBA.
  uint32_t UserBlockPlace(uint32_t logical) const;
  bool IsInRba(uint32_t block) const {
    return block >= m_usRBAStartNo && block - m_usRBAStartNo < m_usRBABlkAmount;
  }

  uint32_t m_usRBAStartNo = 0;
  uint32_t m_usRBABlkAmount = 0;
  uint32_t m_usUBAStartNo = 0;
};

// Gives the m-th entry the m-th good block from `from` upwards, or downwards. The caller judges how far
// that went: upwards knows no end, and downwards gives kNoBlock once block 0 is passed.
void AssignReplacementsUp(BadBlockList bad, uint32_t from);
void AssignReplacementsDown(BadBlockList bad, uint32_t from);

// Fail a DUT whose `count` bad blocks are too many for the reserve, or for the map table. True: the host
// said stop.
bool FailReserveTooSmall(Dut dut, uint32_t count);
bool FailMapTableTooSmall(Dut dut, uint32_t count);

// Posts "Max user data size = %d bytes", of which the line shows the low 32 bits.
void PostMaxUserDataSize(uint64_t bytes);

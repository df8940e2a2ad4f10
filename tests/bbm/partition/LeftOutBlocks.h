// For the tests of blocks that a device has no place for.
#pragma once

#include <functional>
#include <string>

#include "tests/support/Rig.h"

// Runs the job twice with these image blocks erased: once as it selects them, with a read of `read_socket`
// after, and once with them deselected. Both pass and leave the same chips. Gives the first back for more
// questions.
inline Rig ErasedAsDeselected(const std::function<Rig()>& job, BlockRange blocks, uint32_t read_socket) {
  Rig erased = job();
  erased.BlankImageBlocks(blocks).ThenRead(read_socket);
  Rig deselected = job();
  deselected.BlankImageBlocks(blocks).Deselect({blocks});
  EXPECT_TRUE(erased.Passes());
  EXPECT_TRUE(deselected.Passes());
  EXPECT_TRUE(erased.HoldsSameAs(deselected));
  return erased;
}

// The socket failed for want of room for this image block's data.
inline testing::AssertionResult FailsForNoRoom(Rig& rig, uint32_t socket, uint32_t logical) {
  testing::AssertionResult failed = rig.Fails(socket, AlgorithmTypes::READ);
  if (!failed) return failed;
  return rig.Logged("No room for image block " + std::to_string(logical) + " on Skt" +
                    std::to_string(socket));
}

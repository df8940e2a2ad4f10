// What the tests of the algorithm share: tiny devices, schemes of their own, and many power cycles on one
// Initialize, which spares them the accelerated FPGA's self-tests.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bbm/DutPages.h"
#include "bbm/skip/BBMgr_Skip.h"
#include "tests/support/Rig.h"

using enum AlgorithmTypes::DEV_OP_E;
using sim::PageAddress;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

inline constexpr uint32_t kSkipId = 0x01;
inline constexpr uint32_t kEverySocket[] = {1, 2, 3, 4};

// ---- Devices ----

// Twelve blocks of four pages, ten of them for the image. The mark is byte 517 of a page.
inline sim::Device Tiny() { return SmallPage8(12, 4, 2); }
// The same with the two-cycle read. The mark is the first word of the spare area.
inline sim::Device TinyLarge8() { return Nand(12, 4, 1024, 16, 8, 2); }
inline sim::Device TinyLarge16() { return Nand(12, 4, 1024, 8, 16, 2); }

inline sim::Device Adjusted(sim::Device device, std::function<void(sim::Records&)> change) {
  device.adjust = [before = device.adjust, change](sim::Records& records) {
    if (before) before(records);
    change(records);
  };
  return device;
}

struct OptionBits {
  uint32_t bus = 0;
  uint32_t reset = 0;
  uint32_t layout = 0;
};

inline sim::Device With(OptionBits bits, sim::Device device) {
  return Adjusted(device, [bits](sim::Records& records) {
    records.parms.BusOptions |= bits.bus;
    records.parms.ResetOptions |= bits.reset;
    records.parms.LayoutOptions |= bits.layout;
  });
}

// On a legacy adapter, described by the obsolete record.
inline sim::Device OnLegacyAdapter(sim::Device device) {
  return Adjusted(device, [](sim::Records& records) {
    records.parms.AdapterNo = kFirstLegacyAdapter;
    records.definition.params = nullptr;
    records.definition.obsoleteParams = &records.params.chip;
  });
}

// Four devices that each put the image elsewhere: socket 2 has logical block 1 in block 2, and socket 3 has
// logical block 3 in block 5.
inline sim::Sockets MixedDevices() {
  return {{1, {}}, {2, {.bad_blocks = {1}}}, {3, {.bad_blocks = {3, 4}}}, {4, {.bad_blocks = {11}}}};
}

// The same with faults in one socket.
inline sim::Sockets MixedDevices(uint32_t socket, sim::Socket faults) {
  sim::Sockets sockets = MixedDevices();
  faults.bad_blocks = sockets[socket].bad_blocks;
  sockets[socket] = faults;
  return sockets;
}

// ---- Schemes ----

// The registry entry of a scheme that a test defines, for Rig::Scheme.
template <class Scheme, uint32_t kMarkOffset = 0>
bool EntryOf(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** out) {
  static constexpr SchemeInfo kInfo = {"..\\Test.cpp", 0xF0, "Test", ConstructScheme<Scheme, kMarkOffset>};
  return kInfo.QueryBBScheme(query, out);
}

template <class Scheme>
Rig RigFor(sim::Device device) {
  Rig rig(kSkipId, device);
  rig.Scheme(EntryOf<Scheme>);
  return rig;
}

// Skips, and stamps all but the first page of one block with the number of their socket. One of these pages
// goes to sockets 1 and 2 only, and a socket that is off gets none.
class StampingScheme : public BBMgr_Skip {
 public:
  static constexpr uint32_t kBlock = 2;
  static constexpr uint32_t kPartialPage = 2;
  static constexpr uint32_t kStampAt = 3;

  using BBMgr_Skip::BBMgr_Skip;

  static bool LeavesOut(uint32_t socket, uint32_t page) { return page == kPartialPage && socket > 2; }

  void Initialize() override {
    BBMgr_Skip::Initialize();
    m_pages.Take(m_page_sz_bytes);
  }

  PageData PageDataGet(uint32_t blk, uint32_t page, ImagePageInfo& info) override {
    if (blk != kBlock || page == 0) return BBMgr_Skip::PageDataGet(blk, page, info);
    PageData data = m_pages.ServePatched(ImagePage(blk, page, info),
                                         [](Bytes copy, Dut dut) { Put8(copy, kStampAt, SocketOf(dut)); });
    for (const Dut dut : kAllDuts) {
      if (!IsActive(dut) || LeavesOut(SocketOf(dut), page)) data.dut[dut] = {};
    }
    return data;
  }

 private:
  DutPages m_pages;
};

// The stamping scheme on the mixed devices.
inline Rig StampingRig(sim::Device device) {
  Rig rig = RigFor<StampingScheme>(device);
  rig.job().sockets = MixedDevices();
  return rig;
}

// Every block of each of these sockets is as the stamping scheme wants it on the mixed devices.
inline void ExpectStampedImage(Rig& rig, const std::vector<uint32_t>& sockets = {1, 2, 3, 4}) {
  const sim::Job& job = rig.Run().job();
  for (const uint32_t socket : sockets) {
    const std::vector<uint32_t> bad = MixedDevices()[socket].bad_blocks;
    uint32_t logical = 0;
    for (uint32_t block = 0; block < job.device.blocks; ++block) {
      if (std::ranges::count(bad, block) != 0) {
        EXPECT_TRUE(rig.IsUntouchedBad(socket, block));
      } else if (logical == job.device.blocks - job.device.max_bad_blocks) {
        EXPECT_TRUE(rig.IsErased(socket, block));
      } else if (logical++ != StampingScheme::kBlock) {
        EXPECT_TRUE(rig.HoldsImage(socket, block, logical - 1));
      } else {
        for (uint32_t page = 0; page < job.device.pages_per_block; ++page) {
          Data expected = rig.ImagePage(StampingScheme::kBlock, page);
          if (page != 0) expected[StampingScheme::kStampAt] = static_cast<uint8_t>(socket);
          if (job.device.width == 16 && !job.byte_swap) SwapBytes16(expected);
          if (StampingScheme::LeavesOut(socket, page)) expected = Erased(expected.size());
          EXPECT_EQ(rig.Page(socket, block, page), expected) << "socket " << socket << ", page " << page;
        }
      }
    }
  }
}

inline std::vector<uint32_t> SocketsBut(uint32_t socket) {
  std::vector<uint32_t> others = {1, 2, 3, 4};
  std::erase(others, socket);
  return others;
}

// ---- Running ----

inline sim::Programmer& Initialized(Rig& rig) {
  sim::Programmer& programmer = rig.Start();
  EXPECT_TRUE(programmer.Initialize()) << rig.Story();
  return programmer;
}

// One power cycle with these devices, on a rig that is initialised. Its answers are then about that cycle.
inline void RunCycle(Rig& rig, const sim::Sockets& sockets, const std::vector<Step>& steps) {
  sim::Programmer& programmer = rig.Run();
  programmer.Insert(sockets);
  bool going = programmer.PowerUp();
  for (const Step step : steps) going = going && programmer.Do(step);
  programmer.PowerDown();
}

// The host calls and bus cycles of `action`, as "command 80; address 00 00 00 00; ...".
inline std::string TraceOf(sim::Programmer& programmer, const std::function<void()>& action) {
  sim::Journal& journal = programmer.journal();
  journal.trace.clear();
  journal.tracing = true;
  action();
  journal.tracing = false;
  std::string joined;
  for (const std::string& line : journal.trace) joined += (joined.empty() ? "" : "; ") + line;
  return joined;
}

// The same for a whole job.
inline std::string TraceOf(Rig& rig) {
  sim::Programmer& programmer = rig.Start();
  return TraceOf(programmer, [&] { programmer.Run(); });
}

// What `call` raises, as "553 message"; empty when it returns.
inline std::string RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const sim::Raised& raised) {
    return std::to_string(raised.code) + (raised.message.empty() ? "" : " " + raised.message);
  }
  return "";
}

// Tests that run once with the processor sending every cycle, and once with the FPGA's state machine.
class OnBothEngines : public testing::TestWithParam<bool> {
 protected:
  static bool ByMachine() { return GetParam(); }
  static sim::FpgaKind Engine() { return ByMachine() ? kAcceleratedFpga : kStandardFpga; }
};

#define RUN_ON_BOTH_ENGINES(Suite)                   \
  using Suite = OnBothEngines;                       \
  INSTANTIATE_TEST_SUITE_P(, Suite, testing::Bool(), \
                           [](const auto& each) { return each.param ? "StateMachine" : "Processor"; })

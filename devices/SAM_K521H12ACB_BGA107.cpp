// The device of this build: Samsung K521H12ACB in a BGA107 package. 16 bits wide, 1024 blocks of 64
// pages, each of 1024 + 32 words.
#include <array>

#include "algorithm/StdNand.h"
#include "include/DeviceRecords.h"

namespace {

constexpr uint32_t kAdapterNo = 807;
constexpr uint16_t kContacts = 96;
constexpr uint32_t kBlocks = 1024;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kMainWords = 1024;
constexpr uint32_t kSpareWords = 32;
constexpr uint32_t kBlockWords = kPagesPerBlock * (kMainWords + kSpareWords);

constinit DEVPARMS _parms = {
    .hostWord0 = 1,
    .AdapterNo = kAdapterNo,
    .hostByte8 = 0x64,
    .MakerID = 0xEC,
    .DeviceID = 0xB1,
    .DataWidth = 16,
    .DevSizeWords = kBlocks * kBlockWords,
    .NumSectors = kBlocks,
    .NumPins = kContacts,
    .Supply1Level = 180,
    .Supply2Level = 800,
    .Supply3Level = 175,
    .EraseBusyPolls = 3000,
    .ProgBusyPolls = 500,
    .hostWord2C = 3,
    .BBMarkOptions = BBMARK_POSITION_GIVEN | 0,
    .BusOptions = BUS_TWO_CYCLE_READ,
};

constexpr std::array<DEVPINS, kContacts> PinTable() {
  constexpr uint32_t kControl = 1;
  constexpr uint32_t kData = 4;
  constexpr uint32_t kOtherControlPin = 15;
  constexpr uint32_t kLowDataByte = 32;
  constexpr uint32_t kHighDataByte = 96;
  constexpr DEVPINS kSupplies[] = {{1, 10}, {3, 11}};  // three contacts each
  constexpr DEVPINS kUnconnected = {31, 0};

  std::array<DEVPINS, kContacts> pins{};
  pins.fill(kUnconnected);
  size_t next = 0;
  for (const uint32_t pin : {PIN_CE, PIN_WE, PIN_WP, PIN_A27, PIN_A28, PIN_A29})
    pins[next++] = {pin, kControl};
  pins[next++] = {kOtherControlPin, kControl};
  for (const uint32_t byte : {kLowDataByte, kHighDataByte}) {
    for (uint32_t bit = 0; bit < 8; ++bit) pins[next++] = {byte + bit, kData};
  }
  for (const DEVPINS& supply : kSupplies) {
    for (int contact = 0; contact < 3; ++contact) pins[next++] = supply;
  }
  return pins;
}

constinit std::array<DEVPINS, kContacts> _pins = PinTable();

// The first block and the last.
constinit DEVSECTORS _sects[] = {
    {0, kBlockWords - 1},
    {(kBlocks - 1) * kBlockWords, (kBlocks * kBlockWords) - 1},
};

constinit StdNandParamsPins alg_params = {
    .chip = {.devBlocks = kBlocks,
             .imageBlocks = kBlocks,
             .pagesPerBlock = kPagesPerBlock,
             .maxBadBlocks = 20,
             .mainWords = kMainWords,
             .spareWords = kSpareWords,
             .aleStyle = 2,
             .readBusyPolls = 30,
             .resetBusyPolls = 500},
    .pinWE = PIN_WE,
    .pinOE = PIN_A27,
    .pinALE = PIN_A28,
    .pinCLE = PIN_A29,
    .pinCE = PIN_CE,
};

}  // namespace

constinit DeviceDefinition theDevice = {
    .parms = &_parms, .pins = _pins.data(), .sectors = _sects, .params = &alg_params};

KSAlgorithm* AlgoCreate() { return StdNand::CreateObj(theDevice); }

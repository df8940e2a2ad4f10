/*
 * Builds the records that describe a simulated device to the module, starting from the linked
 * ones. Records copies them into its own members and reshapes them if the geometry differs. The
 * OTP area and the dies follow, then the adjust hook, and last the pointers and the pin count,
 * because the hook may still resize the vectors.
 */
#include "sim/Device.h"

#include <algorithm>
#include <bit>

namespace sim {
namespace {

constexpr uint32_t kSmallPageBytes = 512;
constexpr uint32_t kRowsOfTwoCycles = 0x10000;

// theDevice as it was linked. It is first asked for before any job has replaced it.
const DeviceDefinition& Linked() {
  // A shallow copy: parms and params still point at the linked records, so those must stay
  // unchanged.
  static const DeviceDefinition linked = theDevice;
  return linked;
}

}  // namespace

uint32_t Device::HostBlocks() const {
  uint32_t count = blocks;
  if (otp) {
    for (const NAND_OTP_Item& item : otp->items) count = std::max(count, item.sector + 1);
  }
  return count;
}

Device ThisDevice() {
  const StdNandParams& chip = Linked().params->chip;
  Device device{
      {chip.devBlocks, chip.pagesPerBlock, chip.mainWords, chip.spareWords, Linked().parms->DataWidth}};
  device.max_bad_blocks = chip.maxBadBlocks;
  // Set only if it differs, because a value caps FileBlocks, while none lets it include OTP
  // sectors beyond the device.
  if (chip.imageBlocks != chip.devBlocks) device.image_blocks = chip.imageBlocks;
  return device;
}

Records::Records(const Device& device)
    : definition(Linked()),
      parms(*definition.parms),
      params(*definition.params),
      pins(definition.pins, definition.pins + parms.NumPins),
      sectors(definition.sectors.begin(), definition.sectors.end()),
      dies(device.dies) {
  definition.parms = &parms;
  definition.params = &params;
  params.chip.imageBlocks = device.ImageBlocks();
  params.chip.maxBadBlocks = device.max_bad_blocks;
  // Compares the geometry fields alone. On a match the linked option bits, dies and OTP record
  // stay; Reshape resets them.
  if (Geometry{device} != Geometry{ThisDevice()}) Reshape(device);
  if (device.otp) {
    // The list must first grow to cover each sector that an item names, since AddOtpArea indexes
    // it unchecked.
    ListSectors(device);
    AddOtpArea(*device.otp);
  }
  if (!dies.empty()) {
    const auto extra_dies = static_cast<uint32_t>(dies.size() - 1);
    // The field holds the dies beyond the first, so four dies store 3. Old bits are cleared first,
    // or they would mix with the new count.
    parms.LayoutOptions &= ~LAYOUT_EXTRA_DIES_FIELD;
    parms.LayoutOptions |= extra_dies << std::countr_zero<uint32_t>(LAYOUT_EXTRA_DIES_FIELD);
  }
  if (device.adjust) device.adjust(*this);

  parms.NumPins = static_cast<uint16_t>(pins.size());
  definition.pins = pins.data();
  definition.sectors = sectors;
  if (!dies.empty()) definition.dies = dies.data();
  if (!sector_groups.empty()) {
    // The module gets a bare pointer without a count, so an empty group closes the list.
    sector_groups.push_back({});
    definition.sectorGroups = sector_groups.data();
    definition.sectors = {};
  }
}

const StdNandParams& Records::Chip() const {
  return definition.params != nullptr ? definition.params->chip : *definition.obsoleteParams;
}

void Records::Reshape(const Device& device) {
  const bool large_page = device.MainBytes() > kSmallPageBytes;
  params.chip.devBlocks = device.blocks;
  params.chip.pagesPerBlock = device.pages_per_block;
  params.chip.mainWords = device.main_words;
  params.chip.spareWords = device.spare_words;
  // Large pages give 2, and rows beyond two 8-bit address cycles add 1: 2048 blocks of 64 large
  // pages are 131,072 rows, hence 3.
  params.chip.aleStyle = (large_page ? 2 : 0) + (device.Pages() > kRowsOfTwoCycles ? 1 : 0);
  parms.DataWidth = static_cast<uint8_t>(device.width);
  parms.DevSizeWords = static_cast<uint32_t>(device.DeviceBytes() / device.WordBytes());
  parms.BBMarkOptions = large_page ? uint32_t{BBMARK_POSITION_GIVEN} : 0;
  parms.BusOptions = large_page ? uint32_t{BUS_TWO_CYCLE_READ} : 0;
  parms.LayoutOptions = 0;
  definition.dies = nullptr;
  definition.otp = nullptr;
  ListSectors(device);
}

void Records::ListSectors(const Device& device) {
  const uint32_t block_words = device.BlockBytes() / device.WordBytes();
  parms.NumSectors = device.HostBlocks();
  sectors.resize(parms.NumSectors);
  // Bounds are inclusive and count spare words too. With 64 pages of 2112 words, sector 1 runs
  // from 135,168 to 270,335.
  for (uint32_t n = 0; n < parms.NumSectors; ++n) sectors[n] = {n * block_words, (n + 1) * block_words - 1};
}

void Records::AddOtpArea(const OtpArea& area) {
  otp_items = area.items;
  for (const NAND_OTP_Item& item : otp_items) {
    sectors[item.sector].lastWord = sectors[item.sector].firstWord + area.sector_words - 1;
  }
  otp.numItems = static_cast<uint32_t>(otp_items.size());
  otp.items = otp_items.data();
  otp.numEntryCommands = static_cast<uint8_t>(std::min(area.entry_commands.size(), sizeof otp.entryCommands));
  std::copy_n(area.entry_commands.begin(), otp.numEntryCommands, otp.entryCommands);
  if (area.read_confirm) otp.flags |= OTP_SEND_READ_CONFIRM;
  if (area.program_confirm) otp.flags |= OTP_SEND_PROGRAM_CONFIRM;
  // A missing command is stored as 0, so the flag alone tells it from a real command 0.
  otp.readConfirm = area.read_confirm.value_or(0);
  otp.programConfirm = area.program_confirm.value_or(0);
  definition.otp = &otp;
}

}  // namespace sim
